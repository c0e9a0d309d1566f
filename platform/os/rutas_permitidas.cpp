/*
 * Decides whether a path text leads to a regular file below one of the configured roots, and opens
 * it. Resolver first works on the text alone: it validates, maps ERP paths and picks a root. Then
 * it walks the disk from that root, resolving one name at a time and checking each result. Abrir
 * opens what Resolver allowed, and TFicheroAbierto reads through that one descriptor, bounded by
 * the size taken at opening.
 */
#include "platform/os/rutas_permitidas.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/rtl/text_helpers.h"

namespace fs = std::filesystem;

namespace {

bool Separador(char c) { return c == '\\' || c == '/'; }

// Empty names are dropped, so "\\a//b\" gives "a" and "b".
std::vector<std::string_view> Nombres(std::string_view ruta) {
  std::vector<std::string_view> nombres;
  std::size_t desde = 0;
  while (desde <= ruta.size()) {
    std::size_t hasta = desde;
    while (hasta < ruta.size() && !Separador(ruta[hasta])) ++hasta;
    if (hasta > desde) nombres.push_back(ruta.substr(desde, hasta - desde));
    desde = hasta + 1;
  }
  return nombres;
}

bool SinPuntos(std::string_view ruta) {
  const std::vector<std::string_view> nombres = Nombres(ruta);
  return std::none_of(nombres.begin(), nombres.end(), [](std::string_view n) { return n == "." || n == ".."; });
}

bool EmpiezaConUnidad(std::string_view ruta) {
  return ruta.size() >= 2 && ruta[1] == ':' && ((ruta[0] >= 'A' && ruta[0] <= 'Z') || (ruta[0] >= 'a' && ruta[0] <= 'z'));
}

bool RutaERP(std::string_view ruta) {
  return EmpiezaConUnidad(ruta) || (ruta.size() >= 2 && Separador(ruta[0]) && Separador(ruta[1]));
}

// `ruta` below `raiz` (both lexically normal): the names after the root's, or
// nullopt when it is not strictly below.
std::optional<fs::path> Debajo(const fs::path& ruta, const fs::path& raiz) {
  // A root "/srv/img/" has the names "/", "srv", "img" and "". Against "/srv/img/a/b.png" the
  // mismatch stops at that final empty name with p at "a", so the result is "a/b.png".
  // "/srv/imgs/a" already differs at "img" and gives nullopt.
  auto [r, p] = std::mismatch(raiz.begin(), raiz.end(), ruta.begin(), ruta.end());
  // A root written with a final separator ends in an empty name.
  if (r != raiz.end() && !(std::next(r) == raiz.end() && r->empty())) return std::nullopt;
  fs::path resto;
  for (; p != ruta.end(); ++p)
    if (!p->empty()) resto /= *p;
  if (resto.empty()) return std::nullopt;
  return resto;
}

// The one entry of `carpeta` named `nombre` without regard to case.
std::optional<fs::path> SinMayusculas(const fs::path& carpeta, const std::string& nombre) {
  // Both sides go through UpperCase, so the result carries the entry's spelling on disk, not the
  // one asked for.
  const std::string buscado = UpperCase(nombre);
  std::optional<fs::path> hallado;
  std::error_code ec;
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    if (UpperCase(it->path().filename().string()) != buscado) continue;
    if (hallado) return std::nullopt;  // two candidates: neither is the one
    hallado = it->path();
  }
  return hallado;
}

// Where a link that leads nowhere points: its target made absolute, with what
// exists of it resolved; empty when it cannot be read.
fs::path DestinoRoto(const fs::path& enlace) {
  std::error_code ec;
  fs::path destino = fs::read_symlink(enlace, ec);
  if (ec) return {};
  // A relative link target counts from the folder that holds the link, not from the current
  // folder.
  if (destino.is_relative()) destino = enlace.parent_path() / destino;
  // weakly_canonical also normalises the part that does not exist, so no ".." is left to mislead
  // the comparison by names in Debajo.
  destino = fs::weakly_canonical(destino, ec);
  return ec ? fs::path() : destino;
}

}  // namespace

bool TextoRutaValido(std::string_view ruta) {
  if (ruta.empty() || ruta.size() > kMaxTextoRuta) return false;
  return std::none_of(ruta.begin(), ruta.end(), [](char c) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would count as below
    // 0x20; the cast keeps accented names valid.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool RutaRelativaValida(std::string_view ruta) {
  return TextoRutaValido(ruta) && SinPuntos(ruta) && !EmpiezaConUnidad(ruta) &&
         !(ruta.size() >= 2 && Separador(ruta[0]) && Separador(ruta[1]));
}

bool NombreSinRuta(std::string_view nombre) {
  return nombre.find_first_of("\\/") == std::string_view::npos && !EmpiezaConUnidad(nombre);
}

TRutasPermitidas::TRutasPermitidas(TMapaRutasWindows mapa, const std::vector<fs::path>& raices)
    : FMapa(std::move(mapa)) {
  for (const fs::path& raiz : raices) {
    // A relative root would depend on the current folder, so it is left out.
    if (!raiz.is_absolute()) continue;
    std::error_code ec;
    fs::path resuelta = fs::canonical(raiz, ec);
    if (ec || !fs::is_directory(resuelta, ec)) continue;
    // Both forms are needed: a request is matched by text against the root as written, while the
    // walk starts at the resolved one. They differ when the root is, or lies under, a link.
    FRaices.push_back({raiz.lexically_normal(), std::move(resuelta)});
  }
}

TRutaResuelta TRutasPermitidas::Resolver(std::string_view texto, TOrigenRuta origen) const {
  using E = TRutaResuelta::TEstado;
  // An empty braces return is NoPermitida, the default estado, with no path.
  if (!TextoRutaValido(texto) || !SinPuntos(texto)) return {};
  fs::path local;
  if (RutaERP(texto)) {
    const std::optional<fs::path> mapeada = FMapa.Local(texto);
    if (!mapeada) return {};
    local = *mapeada;
  } else {
    if (texto[0] != '/') return {};
    local = "/";
    // Rebuilding the path from its names turns "\" into "/" and drops doubled separators:
    // "/srv\img//a.png" becomes "/srv/img/a.png".
    for (const std::string_view nombre : Nombres(texto)) local /= nombre;
  }
  local = local.lexically_normal();

  const TRaiz* raiz = nullptr;
  std::optional<fs::path> resto;
  // The first root that matches wins, so with nested roots their order decides. The break also
  // keeps resto from being overwritten by the next root.
  for (const TRaiz& r : FRaices)
    if ((resto = Debajo(local, r.escrita))) {
      raiz = &r;
      break;
    }
  if (raiz == nullptr) return {};

  // Name by name from the resolved root, so that no link on the way leads out.
  fs::path actual = raiz->resuelta;
  for (const fs::path& nombre : *resto) {
    fs::path siguiente = actual / nombre;
    std::error_code ec;
    // symlink_status does not follow a link, so a broken link counts as present and is judged
    // below by where it points.
    if (!fs::exists(fs::symlink_status(siguiente, ec))) {
      std::optional<fs::path> otro;
      if (origen == TOrigenRuta::ERP) otro = SinMayusculas(actual, nombre.string());
      if (!otro) {
        return {E::NoExiste, {}};
      }
      siguiente = std::move(*otro);
    }
    fs::path resuelta = fs::canonical(siguiente, ec);
    if (ec) {  // a link that leads nowhere: nothing there, unless it points out
      // If the link cannot be read, DestinoRoto is empty and lies below no root, so the answer is
      // a refusal, not NoExiste.
      if (!Debajo(DestinoRoto(siguiente), raiz->resuelta)) return {};
      return {E::NoExiste, {}};
    }
    // The next name is joined to the resolved folder, so this check has to pass at each step
    // before the walk goes deeper.
    if (!Debajo(resuelta, raiz->resuelta)) return {};
    actual = std::move(resuelta);
  }
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(actual, ec))) return {};
  return {E::Permitida, std::move(actual)};
}

TRutasPermitidas::TFicheroPermitido TRutasPermitidas::Abrir(std::string_view ruta, TOrigenRuta origen) const {
  TRutaResuelta hallada = Resolver(ruta, origen);
  if (hallada.estado != TRutaResuelta::TEstado::Permitida) return {hallada.estado, {}, std::nullopt};
  std::optional<TFicheroAbierto> fichero = TFicheroAbierto::Abrir(hallada.ruta);
  if (!fichero) return {TRutaResuelta::TEstado::NoExiste, {}, std::nullopt};
  return {hallada.estado, std::move(hallada.ruta), std::move(fichero)};
}

std::optional<TFicheroAbierto> TFicheroAbierto::Abrir(const fs::path& ruta) {
  // O_NONBLOCK: a pipe put in the file's place must not hang the open.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  // FFd takes the descriptor before fstat is tried, so the early return needs no close of its own.
  TFicheroAbierto fichero(fd, ruta);
  struct stat st {};
  // fstat asks about the open descriptor, not the path, so type, size and time belong to the file
  // that will be read even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  fichero.FTamano = static_cast<std::uint64_t>(st.st_size);
  fichero.FModificado = st.st_mtim;
  return fichero;
}

std::string TFicheroAbierto::Leer() const { return LeerParte(0, static_cast<std::size_t>(FTamano)); }

std::string TFicheroAbierto::LeerParte(std::uint64_t desde, std::size_t cuantos) const {
  // The size checked when it was opened is what is read, also of a file that grows.
  const std::uint64_t hasta = std::min<std::uint64_t>(FTamano, desde + cuantos);
  // With FTamano 100, a request for 20 bytes from 90 gives hasta 100 and 10 bytes; one from 150
  // gives an empty string.
  std::string bytes(static_cast<std::size_t>(hasta > desde ? hasta - desde : 0), '\0');
  std::size_t hecho = 0;
  while (hecho < bytes.size()) {
    // pread takes its own offset and leaves the descriptor's position alone, so reads do not
    // depend on one another. It may return less than asked, hence the loop.
    const ssize_t n = ::pread(FFd.get(), bytes.data() + hecho, bytes.size() - hecho, static_cast<off_t>(desde + hecho));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), FRuta.string());
    }
    // The file has shrunk since it was opened; the resize below cuts the string to what was read.
    if (n == 0) break;
    hecho += static_cast<std::size_t>(n);
  }
  bytes.resize(hecho);
  return bytes;
}
