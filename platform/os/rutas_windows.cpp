/*
 * Maps Windows drive and share paths to local folders by comparing lists of components instead of
 * raw text. Componentes turns a path into such a list with AnadirNombres, and both sides of a
 * match go through it: Anadir for a prefix, Local for the path asked for. Prefixes are stored in
 * upper case, while the path keeps its spelling, because its remaining names become part of the
 * local result.
 */
#include "platform/os/rutas_windows.h"

#include <algorithm>

#include "platform/rtl/text_helpers.h"

namespace fs = std::filesystem;

namespace {

bool Separador(char c) { return c == '\\' || c == '/'; }

bool LetraUnidad(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The names between separators, "." left out and ".." taking the previous name
// back; false when a ".." finds none to take.
bool AnadirNombres(std::string_view texto, std::vector<std::string>& nombres, std::size_t minimo) {
  std::size_t desde = 0;
  // The test is <= so that an empty text or one ending in a separator gets one last pass with an
  // empty name, which is skipped. The loop then ends because desde becomes size + 1.
  while (desde <= texto.size()) {
    std::size_t hasta = desde;
    while (hasta < texto.size() && !Separador(texto[hasta])) ++hasta;
    const std::string_view nombre = texto.substr(desde, hasta - desde);
    if (nombre == "..") {
      // minimo is how many leading names form the root and cannot be taken back: 1 for a drive, 2
      // for a share. With "D:\ERP\..\.." the first ".." removes ERP and the second finds size 1 <=
      // 1, so the path is refused.
      if (nombres.size() <= minimo) return false;
      nombres.pop_back();
    } else if (!nombre.empty() && nombre != ".") {
      nombres.emplace_back(nombre);
    }
    desde = hasta + 1;
  }
  return true;
}

// The components of an absolute Windows path, the root first ("D:" or
// "\\server\share"); nullopt for any other path.
std::optional<std::vector<std::string>> Componentes(std::string_view ruta) {
  std::vector<std::string> nombres;
  if (ruta.size() >= 2 && Separador(ruta[0]) && Separador(ruta[1])) {
    if (!AnadirNombres(ruta.substr(2), nombres, 2) || nombres.size() < 2) return std::nullopt;
    // Server and share are folded into one component, so the root has size 1 for shares as for
    // drives: "\\srv\datos\x" becomes {"\\srv\datos", "x"}.
    nombres[1] = "\\\\" + nombres[0] + "\\" + nombres[1];
    nombres.erase(nombres.begin());
    return nombres;
  }
  // A drive letter must end the path or be followed by a separator; "D:ERP", relative to the
  // drive's current folder, gives nullopt.
  if (ruta.size() >= 2 && LetraUnidad(ruta[0]) && ruta[1] == ':' && (ruta.size() == 2 || Separador(ruta[2]))) {
    nombres.emplace_back(ruta.substr(0, 2));
    if (!AnadirNombres(ruta.substr(2), nombres, 1)) return std::nullopt;
    return nombres;
  }
  return std::nullopt;
}

}  // namespace

void TMapaRutasWindows::Anadir(std::string_view prefijo, const fs::path& local) {
  std::optional<std::vector<std::string>> componentes = Componentes(prefijo);
  if (!componentes)
    throw std::invalid_argument("No es una unidad ni un recurso compartido de Windows: " + std::string(prefijo));
  if (!local.is_absolute()) throw std::invalid_argument("La carpeta local no es una ruta absoluta: " + local.string());
  for (std::string& c : *componentes) c = UpperCase(c);
  FPrefijos.push_back({std::move(*componentes), local});
}

TMapaRutasWindows TMapaRutasWindows::DeLineas(const std::vector<std::string>& lineas) {
  TMapaRutasWindows mapa;
  for (const std::string_view linea : lineas) {
    // The first '=' splits the line, so a local folder may itself contain '=' but a prefix cannot.
    const std::size_t igual = linea.find('=');
    if (igual == std::string_view::npos) continue;
    try {
      mapa.Anadir(Trim(linea.substr(0, igual)), fs::path(std::string(Trim(linea.substr(igual + 1)))));
    } catch (const std::invalid_argument&) {
    }
  }
  return mapa;
}

std::optional<fs::path> TMapaRutasWindows::Local(std::string_view ruta) const {
  // One leading "/" marks a path of this machine, returned untouched; two leading slashes go on to
  // be read as a share.
  if (!ruta.empty() && ruta[0] == '/' && (ruta.size() == 1 || ruta[1] != '/')) return fs::path(ruta);
  const std::optional<std::vector<std::string>> componentes = Componentes(ruta);
  if (!componentes) return std::nullopt;
  const TPrefijo* elegido = nullptr;
  for (const TPrefijo& p : FPrefijos) {
    if (p.componentes.size() > componentes->size()) continue;
    if (!std::equal(p.componentes.begin(), p.componentes.end(), componentes->begin(),
                    [](const std::string& prefijo, const std::string& c) { return prefijo == UpperCase(c); }))
      continue;
    // The strict > means that of two equal prefixes the one added first wins.
    if (elegido == nullptr || p.componentes.size() > elegido->componentes.size()) elegido = &p;
  }
  if (elegido == nullptr) return std::nullopt;
  fs::path local = elegido->local;
  // Appends what follows the prefix in its original case. With "D:\ERP" mapped to /srv/erp,
  // "d:\erp\Art\x" has four components and a prefix of two, giving /srv/erp/Art/x.
  for (std::size_t i = elegido->componentes.size(); i < componentes->size(); ++i) local /= (*componentes)[i];
  return local;
}

std::vector<fs::path> TMapaRutasWindows::Locales() const {
  std::vector<fs::path> locales;
  for (const TPrefijo& p : FPrefijos) locales.push_back(p.local);
  return locales;
}
