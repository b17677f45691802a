#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether an Accept-Encoding header lets the answer go gzipped: it gives gzip, or failing that "*",
// a weight above zero. Brotli and the others are never chosen: the service offers gzip alone.
bool acceptsGzip(std::string_view acceptEncoding);

// `plain` as one gzip stream; nothing when zlib fails.
std::optional<std::string> gzipped(std::string_view plain);
