// The general utility routines in one include, for callers that want them all.
#pragma once

#include "core/BinarySearch.h"
#include "core/FileUtils.h"
#include "core/JpegUtils.h"
#include "core/NetworkNames.h"
#include "core/PortList.h"
#include "core/TextUtils.h"
#include "core/TimeUtils.h"
#include "core/UrlUtils.h"
