/*
 * Resolves the root folders from environment variables, with defaults, and joins sub-folders below
 * the two application-data roots. Variables are read through a lookup function, which for the
 * process instance falls back to the password database for HOME. The roots are trimmed on the way
 * in, and each sub-folder is normalized when it is joined. VistaPaths() ties this together once
 * per process.
 */
#include "platform/os/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The size test keeps the root folder itself: "/srv//" gives "/srv", while "/" stays "/".
std::string SinBarraFinal(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// "\a\b", "/a//b/" and "a/b" all give "a/b".
std::string NormalizarSubcarpeta(std::string_view sub) {
  std::string result;
  std::size_t pos = 0;
  while (pos < sub.size()) {
    std::size_t end = sub.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = sub.size();
    std::string_view part = sub.substr(pos, end - pos);
    // The test is per component, so "a..b" passes while "a/../b" throws.
    if (part == "." || part == "..")
      throw std::invalid_argument("Subcarpeta no válida: " + std::string(sub));
    if (!part.empty()) {
      if (!result.empty()) result += '/';
      result += part;
    }
    pos = end + 1;
  }
  return result;
}

// No second separator is added after the root "/": "/" and "\a\b" give "/a/b".
std::string Unir(const std::string& root, std::string_view sub) {
  std::string rel = NormalizarSubcarpeta(sub);
  if (rel.empty()) return root;
  if (root.empty()) return rel;
  if (root.back() == '/') return root + rel;
  return root + '/' + rel;
}

// A relative or empty value counts as missing, which lets the caller's value_or supply the
// default.
std::optional<std::string> RutaAbsoluta(const TLeerEntorno& leer, std::string_view name) {
  std::optional<std::string> value = leer(name);
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return SinBarraFinal(std::move(*value));
}

std::optional<std::string> CarpetaPersonalDelUsuario() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry; only `found` tells the two apart.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr)
    return std::nullopt;
  // pw_dir points into `buffer`, so the text is copied before the buffer goes.
  return std::string(found->pw_dir);
}

std::optional<std::string> LeerEntornoDelProceso(std::string_view name) {
  // getenv needs a zero-terminated name, which a string_view does not promise.
  const char* value = std::getenv(std::string(name).c_str());
  if (value != nullptr && *value != '\0') return std::string(value);
  if (name == "HOME") return CarpetaPersonalDelUsuario();
  return std::nullopt;
}

void CrearCarpeta(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);  // failures are not reported
}

}  // namespace

TCarpetasEspeciales CarpetasDelEntorno(const TLeerEntorno& leer) {
  std::optional<std::string> home = RutaAbsoluta(leer, "HOME");
  auto below_home = [&](std::string_view rel) { return home ? Unir(*home, rel) : std::string(); };

  TCarpetasEspeciales c;
  c.appData = RutaAbsoluta(leer, "XDG_DATA_HOME").value_or(below_home(".local/share"));
  c.commonAppData = RutaAbsoluta(leer, "TAVENOR_COMMON_APPDATA").value_or("/var/lib");
  c.documents = RutaAbsoluta(leer, "XDG_DOCUMENTS_DIR").value_or(below_home("Documents"));
  c.commonDocuments = RutaAbsoluta(leer, "TAVENOR_COMMON_DOCUMENTS").value_or("/srv");
  return c;
}

TVistaPaths::TVistaPaths(TCarpetasEspeciales carpetas) : carpetas_(std::move(carpetas)) {
  for (std::string* root : {&carpetas_.appData, &carpetas_.commonAppData, &carpetas_.documents,
                            &carpetas_.commonDocuments})
    *root = SinBarraFinal(std::move(*root));
}

std::string TVistaPaths::AppFolder(std::string_view sub) const {
  return Unir(carpetas_.appData, sub);
}

std::string TVistaPaths::CommonAppFolder(std::string_view sub) const {
  return Unir(carpetas_.commonAppData, sub);
}

// A sub-folder with "." or ".." throws while the first path is being built, before any folder is
// made.
void TVistaPaths::AsegurarSubcarpeta(std::string_view sub) const {
  CrearCarpeta(AppFolder(sub));
  CrearCarpeta(CommonAppFolder(sub));
}

const TVistaPaths& VistaPaths() {
  // The language runs this initialization once even when several threads make the first call;
  // later changes to the environment have no effect.
  static const TVistaPaths instance(CarpetasDelEntorno(LeerEntornoDelProceso));
  return instance;
}
