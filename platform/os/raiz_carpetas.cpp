/*
 * Maps a record's code to a folder below a fixed root and lists the files in it. The constructor
 * resolves the root once; Carpeta joins the code to it, resolves the result and checks that it is
 * still below. Ficheros and TieneFicheros both go through Recorrer, so they agree on which files
 * count.
 */
#include "platform/os/raiz_carpetas.h"

#include <algorithm>
#include <system_error>

#include "platform/rtl/text_helpers.h"

namespace fs = std::filesystem;

TRaizCarpetas::TRaizCarpetas(const std::optional<fs::path>& raiz) {
  if (!raiz) return;
  std::error_code ec;
  fs::path resuelta = fs::canonical(*raiz, ec);
  // FRaiz is set only for an existing folder; otherwise it stays empty and Carpeta answers nullopt
  // to every code.
  if (!ec && fs::is_directory(resuelta, ec)) FRaiz = std::move(resuelta);
}

namespace {

// Calls `f` with each name of `relativa`, where "\\" and "/" both separate names,
// until it returns false; false then.
template <class F>
bool CadaNombre(std::string_view relativa, F&& f) {
  std::size_t desde = 0;
  while (desde <= relativa.size()) {
    std::size_t hasta = relativa.find_first_of("\\/", desde);
    if (hasta == std::string_view::npos) hasta = relativa.size();
    // Empty names are skipped, so "\A\\B" yields "A" and "B", and an empty text yields none and
    // returns true.
    if (hasta > desde && !f(relativa.substr(desde, hasta - desde))) return false;
    desde = hasta + 1;
  }
  return true;
}

}  // namespace

bool NombreVisible(std::string_view nombre) {
  return !nombre.empty() && nombre[0] != '.' && nombre.find(kMarcaMiniatura) == std::string_view::npos;
}

bool NombresVisibles(std::string_view relativa) { return CadaNombre(relativa, NombreVisible); }

fs::path AnadirNombres(fs::path base, std::string_view relativa) {
  CadaNombre(relativa, [&](std::string_view nombre) {
    base /= nombre;
    return true;
  });
  return base;
}

std::optional<fs::path> TRaizCarpetas::Carpeta(std::string_view codigo) const {
  if (!FRaiz) return std::nullopt;
  // Name by name: an absolute-looking code must not replace the root.
  const fs::path ruta = AnadirNombres(*FRaiz, codigo);
  std::error_code ec;
  fs::path resuelta = fs::canonical(ruta, ec);
  if (ec || !fs::is_directory(resuelta, ec)) return std::nullopt;
  // The comparison goes by whole path components, so a root /srv/doc does not match /srv/docs. If
  // the root is used up and nothing of the folder remains, the code led to the root itself, as ""
  // or "A\.." does.
  const auto [raiz, carpeta] = std::mismatch(FRaiz->begin(), FRaiz->end(), resuelta.begin(), resuelta.end());
  if (raiz != FRaiz->end() || carpeta == resuelta.end()) return std::nullopt;
  return resuelta;
}

template <class F>
void TRaizCarpetas::Recorrer(std::string_view codigo, F&& f) const {
  const std::optional<fs::path> carpeta = Carpeta(codigo);
  if (!carpeta) return;
  std::error_code ec;
  for (fs::directory_iterator it(*carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    std::string nombre = it->path().filename().string();
    if (!NombreVisible(nombre)) continue;
    std::error_code estado;  // a broken link is no file, and the walk goes on
    if (it->is_symlink(estado)) {
      const fs::path destino = fs::canonical(it->path(), estado);
      if (estado || !fs::is_regular_file(destino, estado)) continue;
      // The target is compared with the root, not with this folder, so a link to a file in another
      // record's folder is listed, under the link's own name.
      const auto [raiz, resto] = std::mismatch(FRaiz->begin(), FRaiz->end(), destino.begin(), destino.end());
      if (raiz != FRaiz->end() || resto == destino.end()) continue;
    } else if (!it->is_regular_file(estado)) {
      continue;
    }
    if (!f(std::move(nombre))) return;
  }
}

std::vector<std::string> TRaizCarpetas::Ficheros(std::string_view codigo) const {
  std::vector<std::pair<std::string, std::string>> claves;  // upper case, name
  Recorrer(codigo, [&](std::string nombre) {
    // std::move here is only a cast: the name is moved when the pair is built, after UpperCase has
    // read it.
    claves.emplace_back(UpperCase(nombre), std::move(nombre));
    return true;
  });
  // Pairs compare by key and then by name, so names that differ only in case have a fixed order:
  // "A.txt" before "a.txt".
  std::sort(claves.begin(), claves.end());
  std::vector<std::string> nombres;
  nombres.reserve(claves.size());
  for (auto& [clave, nombre] : claves) nombres.push_back(std::move(nombre));
  return nombres;
}

bool TRaizCarpetas::TieneFicheros(std::string_view codigo) const {
  bool alguno = false;
  Recorrer(codigo, [&](std::string) {
    alguno = true;
    // Returning false stops the walk at the first file.
    return false;
  });
  return alguno;
}
