#include "console/error_report.h"

#include <cstdint>
#include <cstdio>

namespace console {

namespace {

constexpr std::string_view kModuleName = "QPL1";
constexpr size_t kModuleNameWidth = 8;

std::string_view BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// FNV-1a: small, and the same on every build of the same source.
uint32_t Fnv1a(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::string FaultAddress(CallSite where) {
  // The file's name, not its path, so the address does not depend on where it was built; no
  // column, as the compilers count a call's column from different tokens.
  std::string place = std::string(BaseName(where.file)) + ":" + std::to_string(where.line);
  uint32_t code = Fnv1a(place);
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", code >> 16, code & 0xFFFFu);
  return text;
}

std::string ErrorReportLine(std::string_view message, CallSite where) {
  std::string module(kModuleName);
  module.resize(kModuleNameWidth, ' ');
  return std::string(message) + " in module " + module + " at address " + FaultAddress(where);
}

}  // namespace console
