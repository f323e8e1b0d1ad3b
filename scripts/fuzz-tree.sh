# Sourced by scripts/fuzz.sh and scripts/sanitize.sh: the one configuration
# of the fuzz tree, build-fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, light optimisation). Its libraries serve the
# fuzz targets and, built once, the program and the window tests run under
# the same sanitizers.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
configure_fuzz_tree() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_FLAGS_FUZZ=-O1 \
    -DCORVALLUMEN_FUZZ=ON -DCORVALLUMEN_TESTS=ON -DCORVALLUMEN_SANITIZED_TESTS=ON >/dev/null
}
