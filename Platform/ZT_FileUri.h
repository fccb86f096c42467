// File URIs (RFC 8089) and URI lists (text/uri-list, RFC 2483): what drag
// and drop carries between programs on this desktop.
//
// A file URI is parsed, never cut by position: "file:///a/b",
// "file://localhost/a/b" and "file:/a/b" all name /a/b; a host other than
// "localhost" (or this machine's own name) names another machine and is
// refused; percent escapes are decoded ("%20" is a blank), and a broken
// escape, an escaped NUL or a relative path refuses the URI. Other schemes
// ("http:", "trash:") are no files and are refused.
//
// Thread contract: any thread; no shared state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZT_Platform {

// The local path a file URI names, or none.
std::optional<std::string> pathFromFileUri(std::string_view uri);

// The paths of the file URIs in a URI list (lines ending in CR LF, or LF;
// "#" starts a comment line), in order; every other line is left out.
std::vector<std::string> pathsFromUriList(std::string_view list);

// "file://" and the absolute path, percent-encoded (every byte but the
// unreserved characters and "/").
std::string fileUriForPath(std::string_view path);

// The URIs of the paths, each followed by CR LF.
std::string uriListForPaths(const std::vector<std::string>& paths);

}  // namespace ZT_Platform
