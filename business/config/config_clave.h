// TClaveConfig: one key of the terminal and company configuration, declared once
// as data; TConfigFile's load and save are generic over these rows.
//
// A row names the member it fills, the type of the value, the chain of sources
// the load reads (a later source wins when it holds the key; the first source is
// read with the row's default), the load phase, and where the save writes the
// value (its home, which is often not where the load last read it). Rows are
// gathered in one table per group of keys, in load order:
//
//   const TTablaClaves& ClavesEjemplo() {
//     static const TTablaClaves tabla = TTablaClaves()
//         .Fase(TFaseCarga::Ini)
//         // [Caja] Codigo: per-user file, then common file; saved to the common file.
//         .Entero(&TConfigFile::Codigo).Lee(Ini(2, "Caja\\Codigo")).Lee(Ini(4, "Caja\\Codigo"))
//             .Defecto(1).Guarda(TDestinoClave::Comun, TFaseGuardado::Sistema)
//         .Fase(TFaseCarga::Empresa)
//         // Saved under another section than the one it is read from.
//         .Texto([](auto& c) -> auto& { return c.EMAIL.SMTPContentType; })
//             .Lee(Empresa("CERM\\SMTPContentType"))
//             .GuardaEn(TDestinoClave::Empresa, TFaseGuardado::Empresa, "EMAIL\\SMTPContentType")
//         // Values inside owned objects: a callable returning a reference.
//         .Entero([](auto& c) -> auto& { return c.ComBalanza.Baud; })
//             .Lee(Ini(1, "BalanzaComSettings\\Baud")).Lee(Ini(3, "BalanzaComSettings\\Baud"))
//             .Defecto(9600).Guarda(TDestinoClave::Comun, TFaseGuardado::Sistema);
//     return tabla;
//   }
//
// Types and their held values (the member may be any type the value converts to:
// integers of any width, float or double, TDateTime, std::string, a string vector):
//   Texto        text                    Entero     integer
//   Booleano     bool (ini 0/1, CONFIG TRUE/FALSE)
//   Flotante     float                   Fecha, Hora, FechaHora   TDateTime
//   Lista        storage list: count plus items named `item` (see TAppStorage)
//   TextoComas   one comma text, held as a list (Delphi CommaText rules)
//   TextoUUE     stored UUE-encoded, held decoded; text that is not UUE loads empty
//   EnteroTexto  read as an integer, held and saved as its decimal text
//   SeccionIni   every "name=value" line of one ini section (path = the section),
//                saved by erasing the section and writing the lines back
// Stored forms: ini dates "dd/mm/yyyy", ini times "hh:nn:ss"; CONFIG dates and
// times as the storage's date-time text (a time of day is saved on day zero).
//
// Sources: Ini(n, "Section\\Key") reads ini slot n (1, 3 and 4 the common file, 2
// the per-user file); Empresa/Sistema read a CONFIG storage and are skipped when
// it is not set; EmpresaPerfil reads the company storage through the terminal
// profile path (RutaPerfilTerminal). Modifiers of the last source:
//   .SiVacio()      read it only while the value so far is empty text
//   .RutaUnida()    the path is joined by RutaSistema: skipped without a system
//                   storage, whichever storage it reads
//
// Save: a row without Guarda/GuardaEn is never saved (NoGuarda() says so
// explicitly). Guarda(home, phase) writes to the path of the last source read
// from that home (common file = ini slots 1, 3 and 4; per-user file = slot 2),
// keeping its profile flag; GuardaEn gives the path. A row may have several
// homes. Save phases: Siempre (files only), Empresa (when the company storage is
// set), Sistema (when the system storage is set; its file keys too). Forms:
//   .Forma(TFormaGuardado::Entero01)       a boolean written as the integer 0/1
//   .Forma(TFormaGuardado::BlancoSiVacio)  an empty text written as one blank
// (the modifier applies to the row's last home).
//
// Load options: .Defecto(v) or .DefectoCalculado(callable(const TConfigFile&) -> value),
// evaluated when it is needed (so it may use members read before); .Rango(min,
// max, replacement) after the read; .SoloConAmbos() reads and saves the row only
// when both storages are set; .Si(callable) reads the row only when it answers true;
// .Despues(callable(TConfigFile&)) runs after the row is read. A step row
// (Paso) runs code at its place in the load order (e.g. refilling ClientesGasto).
//
// Tables are built once (function-local statics) and are read-only afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/rtl/datetime.h"

class TConfigFile;

enum class TAlmacenClave : std::uint8_t { Ini1, Ini2, Ini3, Ini4, Empresa, Sistema };

// The save's homes.
enum class TDestinoClave : std::uint8_t { Comun, Usuario, Empresa, Sistema };

// Load phases, in order. SistemaFinal rows are read at the end of the system
// phase, after the scale-magnitude migration.
enum class TFaseCarga : std::uint8_t { Ini, Empresa, Sistema, SistemaFinal };

// Save phases, in order: Siempre runs always, Empresa only with a company storage,
// Sistema only with a system storage (file keys of that phase included).
enum class TFaseGuardado : std::uint8_t { Siempre, Empresa, Sistema };

enum class TTipoClave : std::uint8_t {
  Texto, Entero, Booleano, Flotante, Fecha, Hora, FechaHora,
  Lista, TextoComas, TextoUUE, EnteroTexto, SeccionIni,
};

enum class TFormaGuardado : std::uint8_t { Natural, Entero01, BlancoSiVacio };

// A value as the load and the save handle it: booleans, integers, numbers (also
// dates and times), texts and text lists.
using TValorClave = std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>>;

struct TFuenteClave {
  TAlmacenClave almacen;
  std::string ruta;  // "Section\Key"
  bool perfil = false;
  bool rutaUnida = false;
  bool siVacio = false;
};

TFuenteClave Ini(int slot, std::string ruta);  // slot 1 to 4
TFuenteClave Empresa(std::string ruta);
TFuenteClave EmpresaPerfil(std::string ruta);
TFuenteClave Sistema(std::string ruta);

struct TDestinoGuardado {
  TDestinoClave destino;
  TFaseGuardado fase;
  std::string ruta;
  bool perfil = false;
  TFormaGuardado forma = TFormaGuardado::Natural;
};

struct TRangoClave {
  std::int64_t minimo;
  std::int64_t maximo;
  std::int64_t sustituto;
};

// Reads and writes the member a row fills.
struct TMiembroClave {
  std::function<TValorClave(const TConfigFile&)> leer;
  std::function<void(TConfigFile&, const TValorClave&)> escribir;
};

struct TClaveConfig {
  TFaseCarga fase = TFaseCarga::Ini;
  TTipoClave tipo = TTipoClave::Texto;
  TMiembroClave miembro;
  std::vector<TFuenteClave> fuentes;
  std::string item;  // item name of a Lista
  std::function<TValorClave(const TConfigFile&)> defecto;  // none: zero, false, empty
  std::optional<TRangoClave> rango;
  bool soloConAmbos = false;
  std::function<bool(const TConfigFile&)> condicion;
  std::function<void(TConfigFile&)> despues;
  std::function<void(TConfigFile&)> paso;  // set on step rows only
  std::vector<TDestinoGuardado> guardado;  // empty: never saved
  bool guardadoDecidido = false;           // Guarda/GuardaEn/NoGuarda was given

  bool EsPaso() const { return static_cast<bool>(paso); }
  // The path of the last source, for messages and tests.
  std::string Nombre() const;
};

namespace clave_detail {

template <class M>
decltype(auto) Ref(TConfigFile& c, const M& m) {
  if constexpr (std::is_member_object_pointer_v<M>) return (c.*m);
  else return m(c);
}
template <class M>
decltype(auto) Ref(const TConfigFile& c, const M& m) {
  if constexpr (std::is_member_object_pointer_v<M>) return (c.*m);
  else return m(c);
}

std::int64_t ComoEntero(const TValorClave& v);
double ComoNumero(const TValorClave& v);
bool ComoBooleano(const TValorClave& v);
std::string ComoTexto(const TValorClave& v);
std::vector<std::string> ComoLista(const TValorClave& v);

template <class V>
TValorClave AValor(const V& v) {
  if constexpr (std::is_same_v<V, bool>) return v;
  else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) return static_cast<std::int64_t>(v);
  else if constexpr (std::is_floating_point_v<V>) return static_cast<double>(v);
  else if constexpr (std::is_same_v<V, std::vector<std::string>>) return v;
  else return std::string(v);
}

template <class V>
void DeValor(const TValorClave& valor, V& v) {
  if constexpr (std::is_same_v<V, bool>) v = ComoBooleano(valor);
  else if constexpr (std::is_integral_v<V>) v = static_cast<V>(ComoEntero(valor));
  else if constexpr (std::is_floating_point_v<V>) v = static_cast<V>(ComoNumero(valor));
  else if constexpr (std::is_same_v<V, std::vector<std::string>>) v = ComoLista(valor);
  else v = ComoTexto(valor);
}

}  // namespace clave_detail

// A member named by a pointer to member of TConfigFile or by a generic callable
// returning a reference to the value (`[](auto& c) -> auto& { return c.X.Y; }`).
template <class M>
TMiembroClave Miembro(M m) {
  return TMiembroClave{
      [m](const TConfigFile& c) -> TValorClave { return clave_detail::AValor(clave_detail::Ref(c, m)); },
      [m](TConfigFile& c, const TValorClave& v) { clave_detail::DeValor(v, clave_detail::Ref(c, m)); }};
}

class TTablaClaves {
 public:
  // The load phase of the rows declared after it (Ini at first).
  TTablaClaves& Fase(TFaseCarga fase);

  template <class M> TTablaClaves& Texto(M m) { return Fila(TTipoClave::Texto, Miembro(m)); }
  template <class M> TTablaClaves& Entero(M m) { return Fila(TTipoClave::Entero, Miembro(m)); }
  template <class M> TTablaClaves& Booleano(M m) { return Fila(TTipoClave::Booleano, Miembro(m)); }
  template <class M> TTablaClaves& Flotante(M m) { return Fila(TTipoClave::Flotante, Miembro(m)); }
  template <class M> TTablaClaves& Fecha(M m) { return Fila(TTipoClave::Fecha, Miembro(m)); }
  template <class M> TTablaClaves& Hora(M m) { return Fila(TTipoClave::Hora, Miembro(m)); }
  template <class M> TTablaClaves& FechaHora(M m) { return Fila(TTipoClave::FechaHora, Miembro(m)); }
  template <class M> TTablaClaves& TextoComas(M m) { return Fila(TTipoClave::TextoComas, Miembro(m)); }
  template <class M> TTablaClaves& TextoUUE(M m) { return Fila(TTipoClave::TextoUUE, Miembro(m)); }
  template <class M> TTablaClaves& EnteroTexto(M m) { return Fila(TTipoClave::EnteroTexto, Miembro(m)); }
  template <class M> TTablaClaves& SeccionIni(M m) { return Fila(TTipoClave::SeccionIni, Miembro(m)); }
  template <class M>
  TTablaClaves& Lista(M m, std::string item) {
    Fila(TTipoClave::Lista, Miembro(m));
    filas_.back().item = std::move(item);
    return *this;
  }
  // Any type with explicit accessors.
  TTablaClaves& Fila(TTipoClave tipo, TMiembroClave miembro);

  // A step of the load with no key of its own.
  TTablaClaves& Paso(std::function<void(TConfigFile&)> paso);

  // Modifiers of the last row.
  TTablaClaves& Lee(TFuenteClave fuente);
  TTablaClaves& SiVacio();     // of the last source
  TTablaClaves& RutaUnida();   // of the last source
  TTablaClaves& Defecto(bool v);
  TTablaClaves& Defecto(int v);
  TTablaClaves& Defecto(std::int64_t v);
  TTablaClaves& Defecto(double v);
  TTablaClaves& Defecto(const char* v);
  TTablaClaves& Defecto(std::string v);
  TTablaClaves& Defecto(std::vector<std::string> v);
  TTablaClaves& DefectoCalculado(std::function<TValorClave(const TConfigFile&)> calculado);
  TTablaClaves& Rango(std::int64_t minimo, std::int64_t maximo, std::int64_t sustituto);
  TTablaClaves& SoloConAmbos();
  TTablaClaves& Si(std::function<bool(const TConfigFile&)> condicion);
  TTablaClaves& Despues(std::function<void(TConfigFile&)> despues);
  TTablaClaves& Guarda(TDestinoClave destino, TFaseGuardado fase);
  TTablaClaves& GuardaEn(TDestinoClave destino, TFaseGuardado fase, std::string ruta, bool perfil = false);
  TTablaClaves& Forma(TFormaGuardado forma);
  TTablaClaves& NoGuarda();

  const std::vector<TClaveConfig>& Filas() const { return filas_; }

 private:
  TClaveConfig& Ultima();

  TFaseCarga fase_ = TFaseCarga::Ini;
  std::vector<TClaveConfig> filas_;
};

// The tables, in load order. Each lives in its own file.
const TTablaClaves& ClavesTerminal();     // claves_terminal.cpp: terminal, cash desk, operator
const TTablaClaves& ClavesPantalla();     // claves_pantalla.cpp: point-of-sale screen, sale flow
const TTablaClaves& ClavesPrecios();      // claves_precios.cpp: prices, taxes, accounts, stock
const TTablaClaves& ClavesPerifericos();  // claves_perifericos.cpp: printers, display, scale, readers
const TTablaClaves& ClavesPago();         // claves_pago.cpp: payment terminals, cash machines
const TTablaClaves& ClavesServicios();    // claves_servicios.cpp: mail, TicketBAI, bookings, hotel, online

// Every table in load order.
std::vector<const TTablaClaves*> TablasClaves();

