#include "platform/os/raiz_carpetas.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

TRaizCarpetas::TRaizCarpetas(const std::optional<fs::path>& raiz) {
  if (!raiz) return;
  std::error_code ec;
  fs::path resuelta = fs::canonical(*raiz, ec);
  if (!ec && fs::is_directory(resuelta, ec)) FRaiz = std::move(resuelta);
}

std::optional<fs::path> TRaizCarpetas::Carpeta(std::string_view codigo) const {
  if (!FRaiz) return std::nullopt;
  // Name by name: an absolute-looking code must not replace the root.
  fs::path ruta = *FRaiz;
  std::size_t desde = 0;
  while (desde <= codigo.size()) {
    std::size_t hasta = codigo.find_first_of("\\/", desde);
    if (hasta == std::string_view::npos) hasta = codigo.size();
    if (hasta > desde) ruta /= codigo.substr(desde, hasta - desde);
    desde = hasta + 1;
  }
  std::error_code ec;
  fs::path resuelta = fs::canonical(ruta, ec);
  if (ec || !fs::is_directory(resuelta, ec)) return std::nullopt;
  const auto [raiz, carpeta] = std::mismatch(FRaiz->begin(), FRaiz->end(), resuelta.begin(), resuelta.end());
  if (raiz != FRaiz->end() || carpeta == resuelta.end()) return std::nullopt;
  return resuelta;
}

bool TRaizCarpetas::TieneFicheros(std::string_view codigo) const {
  const std::optional<fs::path> carpeta = Carpeta(codigo);
  if (!carpeta) return false;
  std::error_code ec;
  for (fs::directory_iterator it(*carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    std::error_code estado;  // a broken link is no file, and the walk goes on
    if (!nombre.empty() && nombre[0] != '.' && it->is_regular_file(estado)) return true;
  }
  return false;
}
