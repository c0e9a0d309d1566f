/*
 * Builds the rows that declare how configuration keys are loaded and saved, and converts values
 * between the held kinds and the members' types. A table is written as one chain: Fila or Paso
 * appends a row, and the modifiers that follow change the last row through Ultima, so the order
 * within the chain carries meaning. A modifier that finds no row, source or home to act on raises
 * std::logic_error while the table is being built, not when a configuration is loaded.
 */
#include "business/config/config_clave.h"

#include "platform/rtl/text_helpers.h"

#include <stdexcept>

#include "platform/rtl/number_text.h"

TFuenteClave Ini(int slot, std::string ruta) {
  static constexpr TAlmacenClave kSlots[] = {TAlmacenClave::Ini1, TAlmacenClave::Ini2,
                                             TAlmacenClave::Ini3, TAlmacenClave::Ini4};
  // Checked before the index is formed: slots count from 1, so slot 2 takes kSlots[1], which is
  // Ini2.
  if (slot < 1 || slot > 4) throw std::invalid_argument("ini slot out of range");
  return TFuenteClave{kSlots[slot - 1], std::move(ruta)};
}

TFuenteClave Empresa(std::string ruta) { return TFuenteClave{TAlmacenClave::Empresa, std::move(ruta)}; }

TFuenteClave EmpresaPerfil(std::string ruta) {
  TFuenteClave f{TAlmacenClave::Empresa, std::move(ruta)};
  f.perfil = true;
  return f;
}

TFuenteClave Sistema(std::string ruta) { return TFuenteClave{TAlmacenClave::Sistema, std::move(ruta)}; }

std::string TClaveConfig::Nombre() const {
  if (EsPaso()) return "(paso)";
  return fuentes.empty() ? std::string() : fuentes.back().ruta;
}

namespace clave_detail {

// Numbers are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Text that is not an integer gives
// 0, and so does a list.
std::int64_t ComoEntero(const TValorClave& v) {
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return StrToInt64Def(*s, 0);
  return 0;
}

double ComoNumero(const TValorClave& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  // Text is parsed here and not through ComoEntero, which would not keep a fraction; booleans,
  // integers and lists can go that way without loss of one.
  if (const auto* s = std::get_if<std::string>(&v)) return StrToFloatDef(*s, 0);
  return static_cast<double>(ComoEntero(v));
}

bool ComoBooleano(const TValorClave& v) {
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  // Goes through the integer form, so text "1" is true, while the number 0.5 is cut to 0 and
  // counts as false.
  return ComoEntero(v) != 0;
}

std::string ComoTexto(const TValorClave& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* l = std::get_if<std::vector<std::string>>(&v)) return JoinCommaText(*l);
  if (const auto* d = std::get_if<double>(&v)) return FloatToStr(*d);
  // Only booleans and integers reach this line, so a boolean becomes "1" or "0".
  return IntToStr(ComoEntero(v));
}

std::vector<std::string> ComoLista(const TValorClave& v) {
  if (const auto* l = std::get_if<std::vector<std::string>>(&v)) return *l;
  // Text is taken as comma text, the form ComoTexto gives a list; other single values become a
  // list of one.
  if (const auto* s = std::get_if<std::string>(&v)) return SplitCommaText(*s);
  return {ComoTexto(v)};
}

}  // namespace clave_detail

TTablaClaves& TTablaClaves::Fase(TFaseCarga fase) {
  fase_ = fase;
  return *this;
}

TTablaClaves& TTablaClaves::Fila(TTipoClave tipo, TMiembroClave miembro) {
  TClaveConfig fila;
  fila.fase = fase_;
  fila.tipo = tipo;
  fila.miembro = std::move(miembro);
  filas_.push_back(std::move(fila));
  return *this;
}

TTablaClaves& TTablaClaves::Paso(std::function<void(TConfigFile&)> paso) {
  TClaveConfig fila;
  fila.fase = fase_;
  fila.paso = std::move(paso);
  // A step has no value to save, so its save is marked as decided with no home given.
  fila.guardadoDecidido = true;
  filas_.push_back(std::move(fila));
  return *this;
}

// The reference points into the vector and is valid only until the next row is appended, so
// modifiers use it at once and do not keep it. A step row is refused, which means a key's
// modifiers cannot continue after a Paso.
TClaveConfig& TTablaClaves::Ultima() {
  if (filas_.empty() || filas_.back().EsPaso()) throw std::logic_error("key modifier without a key row");
  return filas_.back();
}

TTablaClaves& TTablaClaves::Lee(TFuenteClave fuente) {
  Ultima().fuentes.push_back(std::move(fuente));
  return *this;
}

TTablaClaves& TTablaClaves::SiVacio() {
  auto& f = Ultima().fuentes;
  if (f.empty()) throw std::logic_error("SiVacio without a source");
  f.back().siVacio = true;
  return *this;
}

TTablaClaves& TTablaClaves::RutaUnida() {
  auto& f = Ultima().fuentes;
  if (f.empty()) throw std::logic_error("RutaUnida without a source");
  f.back().rutaUnida = true;
  return *this;
}

TTablaClaves& TTablaClaves::Defecto(bool v) {
  Ultima().defecto = [v](const TConfigFile&) { return TValorClave(v); };
  return *this;
}
// Needed for plain literals: without an int overload, Defecto(1) would be ambiguous between bool,
// std::int64_t and double.
TTablaClaves& TTablaClaves::Defecto(int v) { return Defecto(static_cast<std::int64_t>(v)); }
TTablaClaves& TTablaClaves::Defecto(std::int64_t v) {
  Ultima().defecto = [v](const TConfigFile&) { return TValorClave(v); };
  return *this;
}
TTablaClaves& TTablaClaves::Defecto(double v) {
  Ultima().defecto = [v](const TConfigFile&) { return TValorClave(v); };
  return *this;
}
// Without this overload a text literal would pick the bool one, because pointer to bool is a
// standard conversion and is preferred over building a std::string.
TTablaClaves& TTablaClaves::Defecto(const char* v) { return Defecto(std::string(v)); }
TTablaClaves& TTablaClaves::Defecto(std::string v) {
  Ultima().defecto = [v = std::move(v)](const TConfigFile&) { return TValorClave(v); };
  return *this;
}
TTablaClaves& TTablaClaves::Defecto(std::vector<std::string> v) {
  Ultima().defecto = [v = std::move(v)](const TConfigFile&) { return TValorClave(v); };
  return *this;
}
TTablaClaves& TTablaClaves::DefectoCalculado(std::function<TValorClave(const TConfigFile&)> calculado) {
  Ultima().defecto = std::move(calculado);
  return *this;
}

TTablaClaves& TTablaClaves::Rango(std::int64_t minimo, std::int64_t maximo, std::int64_t sustituto) {
  Ultima().rango = TRangoClave{minimo, maximo, sustituto};
  return *this;
}

TTablaClaves& TTablaClaves::SoloConAmbos() {
  Ultima().soloConAmbos = true;
  return *this;
}

TTablaClaves& TTablaClaves::Si(std::function<bool(const TConfigFile&)> condicion) {
  Ultima().condicion = std::move(condicion);
  return *this;
}

TTablaClaves& TTablaClaves::Despues(std::function<void(TConfigFile&)> despues) {
  Ultima().despues = std::move(despues);
  return *this;
}

namespace {

bool AlmacenDe(TDestinoClave destino, TAlmacenClave almacen) {
  switch (destino) {
    case TDestinoClave::Comun:
      return almacen == TAlmacenClave::Ini1 || almacen == TAlmacenClave::Ini3 ||
             almacen == TAlmacenClave::Ini4;
    case TDestinoClave::Usuario: return almacen == TAlmacenClave::Ini2;
    case TDestinoClave::Empresa: return almacen == TAlmacenClave::Empresa;
    case TDestinoClave::Sistema: return almacen == TAlmacenClave::Sistema;
  }
  return false;
}

}  // namespace

TTablaClaves& TTablaClaves::Guarda(TDestinoClave destino, TFaseGuardado fase) {
  TClaveConfig& fila = Ultima();
  // Searches from the last source back, so the latest one belonging to that home gives the path.
  // With Ini(2, ...) then Ini(4, ...), Comun takes the path of slot 4 and Usuario that of slot 2.
  // Sources added after Guarda are not seen, so Lee has to come first.
  for (auto it = fila.fuentes.rbegin(); it != fila.fuentes.rend(); ++it) {
    if (AlmacenDe(destino, it->almacen)) return GuardaEn(destino, fase, it->ruta, it->perfil);
  }
  throw std::logic_error("Guarda: no source in that home for " + fila.Nombre());
}

TTablaClaves& TTablaClaves::GuardaEn(TDestinoClave destino, TFaseGuardado fase, std::string ruta,
                                     bool perfil) {
  TClaveConfig& fila = Ultima();
  // Appends, so repeated calls give the row several homes, and a following Forma changes only the
  // one added here.
  fila.guardado.push_back(TDestinoGuardado{destino, fase, std::move(ruta), perfil});
  fila.guardadoDecidido = true;
  return *this;
}

TTablaClaves& TTablaClaves::Forma(TFormaGuardado forma) {
  TClaveConfig& fila = Ultima();
  if (fila.guardado.empty()) throw std::logic_error("Forma without a home");
  fila.guardado.back().forma = forma;
  return *this;
}

TTablaClaves& TTablaClaves::NoGuarda() {
  TClaveConfig& fila = Ultima();
  // Drops homes given earlier in the chain; a Guarda placed after this would add one again.
  fila.guardado.clear();
  fila.guardadoDecidido = true;
  return *this;
}

std::vector<const TTablaClaves*> TablasClaves() {
  // The first call builds the tables that do not exist yet, so an error in a declaration can
  // surface here.
  return {&ClavesTerminal(), &ClavesPantalla(),   &ClavesPrecios(),
          &ClavesPerifericos(), &ClavesPago(), &ClavesServicios()};
}

