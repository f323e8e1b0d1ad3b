/*
 * Encodes images to JPEG and decodes JPEG to BMP through libjpeg, with Qt handling the images and
 * the BMP data. Input streams are read whole into memory, RunEncode or RunDecode works on a
 * heap-allocated job, and a result is written only after the step that made it succeeded. Both Run
 * functions set up the error handler before calling libjpeg and destroy its structure on each way
 * out. The encoding entry points meet in ImageToJPEG, which checks the sizes and makes the
 * optional thumbnail.
 */
#include "core/JpegUtils.h"

// libjpeg reports errors through a callback that must not return; it jumps
// back to the setjmp point of the routine that drives it. Everything those
// routines keep across the jump lives in a job object owned by the caller,
// so no destructor is skipped.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/debug.h"

namespace {

struct ErrorManager {
  // Must stay the first member: libjpeg knows just the address of base, and OnJpegError casts it
  // back to the whole struct.
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->message);
  longjmp(err->jump, 1);
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  // At the end of the data libjpeg would pad the picture with grey and go
  // on; a truncated file is refused instead.
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) OnJpegError(cinfo);
  cinfo->err->num_warnings++;
}

void InitErrors(ErrorManager& err) {
  // jpeg_std_error fills in the whole handler table, so the two replacements must come after it.
  jpeg_std_error(&err.base);
  err.base.error_exit = OnJpegError;
  err.base.emit_message = OnJpegMessage;
  err.message[0] = 0;
}

// Compressed bytes collect in a std::string.
struct StringDestination {
  jpeg_destination_mgr pub;
  std::string* out;
  JOCTET buffer[16384];
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = sizeof dest->buffer;
}

boolean FlushDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
  // libjpeg calls this when the buffer is full and does not keep free_in_buffer current for it, so
  // the full size is appended without looking at that field.
  dest->out->append(reinterpret_cast<const char*>(dest->buffer), sizeof dest->buffer);
  InitDestination(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
  // Only the used part counts: with 16000 of the 16384 bytes still free, 384 are appended.
  dest->out->append(reinterpret_cast<const char*>(dest->buffer), sizeof dest->buffer - dest->pub.free_in_buffer);
}

struct EncodeJob {
  QImage image;  // Format_RGB888
  int quality = 75;
  std::string out;
  ErrorManager err;
  StringDestination dest;
  jpeg_compress_struct cinfo;
};

bool RunEncode(EncodeJob& job) {
  jpeg_compress_struct& cinfo = job.cinfo;
  InitErrors(job.err);
  cinfo.err = &job.err.base;
  if (setjmp(job.err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // Creating the compressor clears the structure except for a few fields such as err, so the
  // destination can be set only afterwards.
  job.dest.out = &job.out;
  job.dest.pub.init_destination = InitDestination;
  job.dest.pub.empty_output_buffer = FlushDestination;
  job.dest.pub.term_destination = TermDestination;
  cinfo.dest = &job.dest.pub;
  cinfo.image_width = static_cast<JDIMENSION>(job.image.width());
  cinfo.image_height = static_cast<JDIMENSION>(job.image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space and overwrite the quantisation tables, so the colour
  // space is set before this call and the quality after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job.quality < 0 ? 0 : job.quality > 100 ? 100 : job.quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // QImage pads rows to 4-byte boundaries, so each row is fetched by its number. libjpeg only
    // reads it, despite the non-const parameter.
    JSAMPROW row = const_cast<JSAMPROW>(job.image.constScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

struct DecodeJob {
  const std::string* in = nullptr;
  QImage image;
  std::vector<JSAMPLE> cmykRow;
  ErrorManager err;
  jpeg_decompress_struct cinfo;
};

// Four-channel JPEGs as Adobe writes them store the inks inverted.
void CmykToRgb(const JSAMPLE* cmyk, uchar* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    // k is the share of light the black ink lets through, 0 to 255. Inverted inks of 200 with
    // black 128 give 200 * 128 / 255 = 100; the same colour stored plainly is 55 and 127.
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uchar>((inverted ? cmyk[i] : 255 - cmyk[i]) * k / 255);
  }
}

bool RunDecode(DecodeJob& job) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  InitErrors(job.err);
  cinfo.err = &job.err.base;
  if (setjmp(job.err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(job.in->data()), job.in->size());
  jpeg_read_header(&cinfo, TRUE);
  // Just the header has been read here, so an oversized picture is refused before its pixels are
  // allocated. 8192 x 4096 is exactly the limit and passes.
  if (static_cast<int64_t>(cinfo.image_width) * cinfo.image_height > kMaxJpegPixels) {
    snprintf(job.err.message, sizeof job.err.message, "Picture too large (%ux%u)", cinfo.image_width,
             cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg converts YCCK to CMYK but not to RGB, so four-channel pictures are asked for as CMYK
  // and CmykToRgb does the last step.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  job.image = QImage(width, static_cast<int>(cinfo.output_height), QImage::Format_RGB888);
  if (job.image.isNull()) {
    snprintf(job.err.message, sizeof job.err.message, "Out of memory for the picture");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (cmyk) job.cmykRow.resize(static_cast<size_t>(width) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    uchar* line = job.image.scanLine(static_cast<int>(cinfo.output_scanline));
    // A CMYK row takes four bytes a pixel and would overrun the three-byte image line, so it goes
    // through cmykRow; RGB rows are decoded straight into the image.
    JSAMPROW row = cmyk ? job.cmykRow.data() : line;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) CmykToRgb(job.cmykRow.data(), line, width, cinfo.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool EncodeJPEG(const QImage& image, int quality, std::string& out) {
  auto job = std::make_unique<EncodeJob>();
  job->image = image;
  job->quality = quality;
  if (!RunEncode(*job)) {
    if (TraceOn) DSA("JPEG encoding failed: %s", job->err.message);
    return false;
  }
  out = std::move(job->out);
  return true;
}

bool ReadRest(TStream& s, std::string& bytes) {
  bytes.resize(static_cast<size_t>(s.Remaining()));
  return s.Read(bytes.data(), bytes.size()) == bytes.size();
}

bool WriteAll(TStream& s, const void* data, size_t size) {
  try {
    WriteBuffer(s, data, size);
  } catch (const EStreamError&) {
    return false;
  }
  return true;
}

}  // namespace

bool ImageToJPEG(const QImage& image, TStream& jpeg, TStream* thumbnail, int quality, int thumbWidth) {
  const int64_t width = image.width(), height = image.height();
  if (image.isNull() || width < 1 || height < 1 || width * height > kMaxJpegPixels) return false;
  int64_t thumbHeight = 0;
  if (thumbnail) {
    if (thumbWidth < 1) return false;
    // Adding width / 2 rounds to the nearest: 1000 x 667 at a width of 100 gives (66700 + 500) /
    // 1000 = 67. A 4000 x 10 picture comes to 0 and is raised to 1.
    thumbHeight = std::clamp<int64_t>((height * thumbWidth + width / 2) / width, 1, kMaxJpegSide);
    if (thumbHeight * thumbWidth > kMaxJpegPixels) return false;
  }
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::string bytes;
  if (!EncodeJPEG(rgb, quality, bytes) || !WriteAll(jpeg, bytes.data(), bytes.size())) return false;
  if (!thumbnail) return true;
  const QImage small = rgb.scaled(thumbWidth, static_cast<int>(thumbHeight), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // When this part fails, the full picture has already been written to jpeg.
  return EncodeJPEG(small, quality, bytes) && WriteAll(*thumbnail, bytes.data(), bytes.size());
}

bool BitmapToJPEG(TStream& bitmap, TStream& jpeg, TStream* thumbnail, int quality, int thumbWidth) {
  std::string bytes;
  if (!ReadRest(bitmap, bytes)) return false;
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
    return false;
  return ImageToJPEG(image, jpeg, thumbnail, quality, thumbWidth);
}

bool JPEGToBitmap(TStream& jpeg, TStream& bitmap) {
  auto job = std::make_unique<DecodeJob>();
  std::string bytes;
  if (!ReadRest(jpeg, bytes)) return false;
  // jpeg_mem_src reads in place, so bytes has to live until RunDecode returns.
  job->in = &bytes;
  if (!RunDecode(*job)) {
    if (TraceOn) DSA("JPEG decoding failed: %s", job->err.message);
    return false;
  }
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  if (!job->image.save(&buffer, "BMP")) return false;
  return WriteAll(bitmap, bmp.constData(), static_cast<size_t>(bmp.size()));
}

bool ClipboardToJPEG(TStream* thumbnail, TStream& jpeg, int thumbWidth, int quality) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QImage image = QGuiApplication::clipboard()->image();
  // The width and quality parameters come in the other order here than in ImageToJPEG, which also
  // refuses the null image of a clipboard without a picture.
  return ImageToJPEG(image, jpeg, thumbnail, quality, thumbWidth);
}
