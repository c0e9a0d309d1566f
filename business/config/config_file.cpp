/*
 * Loads one workstation's settings from ini files and two database storages into plain members,
 * and writes back the rows that changed. Both directions walk the same key tables: LeerFila passes
 * a value along a row's sources, and GuardarFila writes the member to a destination of the current
 * phase. LoadSettings runs its phases in a fixed order, because later rows, profile paths and
 * adjustments can depend on members filled earlier. It ends by recording a baseline of the
 * saveable rows, and Save compares the members with it to choose what to write.
 */
#include "business/config/config_file.h"

#include "platform/rtl/text_helpers.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/db/ambito_transaccion.h"
#include "platform/db/ibx.h"
#include "business/config/carpeta_erp.h"
#include "platform/os/special_folders.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_storage.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/uue.h"
#include "platform/rtl/win1252.h"

using clave_detail::ComoBooleano;
using clave_detail::ComoEntero;
using clave_detail::ComoLista;
using clave_detail::ComoNumero;
using clave_detail::ComoTexto;

std::optional<std::string> NombreEquipoSistema() {
  // The zeroed buffer and the byte withheld from the call keep the name terminated even if the
  // system truncates it.
  char nombre[HOST_NAME_MAX + 1] = {};
  if (::gethostname(nombre, sizeof nombre - 1) != 0) return std::nullopt;
  return std::string(nombre);
}

namespace {

// GuardarClientesGasto spells this name again inside its DELETE text, so the two must change
// together.
constexpr std::string_view kSeccionClientesGasto = "Ravelmo_CliGasto";

// Empty text counts as blank. Taking unsigned char matters: as signed values, UTF-8 bytes from
// 0x80 up would be negative and pass as blanks.
bool EnBlanco(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' '; });
}

// The first `n` characters of a UTF-8 text.
std::string PrimerosCaracteres(const std::string& s, std::size_t n) {
  // Each round takes a lead byte and then its continuation bytes, so the cut never splits a
  // character. With "Añb" and n = 2, i goes to 1 and then 3, and the result is "Añ" in three
  // bytes.
  std::size_t i = 0;
  for (std::size_t contados = 0; i < s.size() && contados < n; ++contados) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

// The alternative returned must be the one the row's kind is held in. Dates and times share the
// double of Flotante, and EnteroTexto is held as text, so its zero is empty text and not "0".
TValorClave ValorCero(TTipoClave tipo) {
  switch (tipo) {
    case TTipoClave::Entero: return std::int64_t{0};
    case TTipoClave::Booleano: return false;
    case TTipoClave::Flotante:
    case TTipoClave::Fecha:
    case TTipoClave::Hora:
    case TTipoClave::FechaHora: return 0.0;
    case TTipoClave::Lista:
    case TTipoClave::TextoComas:
    case TTipoClave::SeccionIni: return std::vector<std::string>{};
    case TTipoClave::Texto:
    case TTipoClave::TextoUUE:
    case TTipoClave::EnteroTexto: return std::string();
  }
  return std::string();
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t Entero32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A text that is not UUE decodes to empty. The ERP encodes single-byte text.
std::string DecodificarUUE(const std::string& texto) {
  try {
    return Win1252ToUtf8(DecodeUUE(texto));
  } catch (const EConvertError&) {
    return {};
  }
}

// Text that does not parse gives back def untouched, so a bad value in one source keeps what the
// earlier sources found.
TDateTime LeerFechaHora(const std::string& texto, TTipoClave tipo, TDateTime def) {
  TDateTime v = 0;
  switch (tipo) {
    case TTipoClave::Fecha:
      return TryStrToDateTime(texto, v) ? DateOf(v) : def;
    case TTipoClave::Hora:
      // Plain time is tried first. A value that comes from the date-time parser may still carry
      // its day, which GuardarFila strips when it saves.
      if (TryStrToTime(texto, v) || TryStrToDateTime(texto, v)) return v;
      return def;
    default:
      if (TryStrToDateTime(texto, v) || TryStrToTime(texto, v)) return v;
      return def;
  }
}

// One source's value of a row, with the chain's value so far as default.
TValorClave LeerValor(TAppStorage& st, const std::string& ruta, const TClaveConfig& fila,
                      const TValorClave& def) {
  switch (fila.tipo) {
    case TTipoClave::Texto: return st.ReadString(ruta, ComoTexto(def));
    case TTipoClave::Entero: return std::int64_t{st.ReadInteger(ruta, Entero32(ComoEntero(def)))};
    case TTipoClave::Booleano: return st.ReadBool(ruta, ComoBooleano(def));
    case TTipoClave::Flotante: return st.ReadFloat(ruta, ComoNumero(def));
    case TTipoClave::Fecha:
    case TTipoClave::Hora:
    case TTipoClave::FechaHora: {
      const std::string texto = st.ReadString(ruta, "");
      return LeerFechaHora(texto, fila.tipo, ComoNumero(def));
    }
    case TTipoClave::Lista: {
      std::vector<std::string> lista = st.ReadStringList(ruta, {}, fila.item);
      // An empty list counts as no value, so a later source cannot blank out a list found by an
      // earlier one.
      if (lista.empty()) return def;
      return lista;
    }
    case TTipoClave::TextoComas: return SplitCommaText(st.ReadString(ruta, ComoTexto(def)));
    case TTipoClave::TextoUUE:
      // Presence is tested explicitly because empty is a valid decoded result: a stored text that
      // decodes to nothing replaces def, while a missing key keeps it.
      if (!st.ValueStored(ruta)) return def;
      return DecodificarUUE(st.ReadString(ruta, ""));
    case TTipoClave::EnteroTexto:
      // The text default passes through StrToIntDef, so an empty one is offered as 0 and the
      // result is always number text.
      return IntToStr(st.ReadInteger(ruta, StrToIntDef(ComoTexto(def), 0)));
    case TTipoClave::SeccionIni: {
      std::vector<std::string> lineas = st.ReadSection(ruta);
      if (lineas.empty()) return def;
      return lineas;
    }
  }
  return def;
}

// Ini destinations take dates and times as text, while the database storages take them through
// WriteDateTime.
bool EsIni(TDestinoClave destino) { return destino == TDestinoClave::Comun || destino == TDestinoClave::Usuario; }

}  // namespace

TConfigFile::TConfigFile(std::string iniComun, TAppDBStorage* storageSistema, TAppDBStorage* storageEmpresa,
                         TEntornoConfigFile entorno)
    : IniComun(std::move(iniComun)), entorno_(std::move(entorno)) {
  // The surroundings are completed before AplicarDefectos, because row defaults may ask for the
  // computer name or the application folder.
  if (!entorno_.nombreEquipo) entorno_.nombreEquipo = NombreEquipoSistema;
  if (entorno_.carpetaAplicacion.empty()) {
    entorno_.carpetaAplicacion = VistaPaths().CommonAppFolder(SubcarpetaAplicacion("Holvane ERP"));
  }
  // Gives rows a value before any store is read, so those whose phase is not run for lack of a
  // storage still hold their defaults.
  AplicarDefectos();
  IniFile1 = std::make_unique<TAppIniStorage>(IniComun);
  IniFile2 = std::make_unique<TAppIniStorage>(IniComun);
  IniFile3 = std::make_unique<TAppIniStorage>(IniComun);
  IniFile4 = std::make_unique<TAppIniStorage>(IniComun);
  SetStorageEmpresa(storageEmpresa);
  StorageSistema = storageSistema;
  LoadSettings();
}

// Defined here, where TAppIniStorage is complete, because unique_ptr needs the full type to delete
// the slots.
TConfigFile::~TConfigFile() = default;

std::optional<std::string> TConfigFile::NombreEquipo() const { return entorno_.nombreEquipo(); }

void TConfigFile::SetIniUsuario(std::string ruta) {
  IniUsuario = std::move(ruta);
  // An empty name leaves slot 2 on the file it had. Nothing is reread: members and baseline stay
  // as they were until the next Load, though later saves to Usuario go to the new file.
  if (!IniUsuario.empty()) IniFile2 = std::make_unique<TAppIniStorage>(IniUsuario);
}

void TConfigFile::AplicarDefectos() {
  for (const TTablaClaves* tabla : TablasClaves()) {
    for (const TClaveConfig& fila : tabla->Filas()) {
      if (fila.EsPaso()) continue;
      fila.miembro.escribir(*this, fila.defecto ? fila.defecto(*this) : ValorCero(fila.tipo));
    }
  }
}

// A null result means that storage is absent, and LeerFila then skips the source.
TAppStorage* TConfigFile::Almacen(TAlmacenClave almacen) const {
  switch (almacen) {
    case TAlmacenClave::Ini1: return IniFile1.get();
    case TAlmacenClave::Ini2: return IniFile2.get();
    case TAlmacenClave::Ini3: return IniFile3.get();
    case TAlmacenClave::Ini4: return IniFile4.get();
    case TAlmacenClave::Empresa: return StorageEmpresa;
    case TAlmacenClave::Sistema: return StorageSistema;
  }
  return nullptr;
}

// GuardarFila needs a non-null result, so a row must place its Empresa and Sistema destinations in
// phases that Save runs only with that storage set.
TAppStorage* TConfigFile::Destino(TDestinoClave destino) const {
  switch (destino) {
    case TDestinoClave::Comun: return IniFile1.get();
    case TDestinoClave::Usuario: return IniFile2.get();
    case TDestinoClave::Empresa: return StorageEmpresa;
    case TDestinoClave::Sistema: return StorageSistema;
  }
  return nullptr;
}

void TConfigFile::LeerFila(const TClaveConfig& fila) {
  if (fila.EsPaso()) {
    fila.paso(*this);
    return;
  }
  // Returning here, or on an unmet condition below, leaves the member with the value it already
  // had.
  if (fila.soloConAmbos && !(StorageEmpresa && StorageSistema)) return;
  if (fila.condicion && !fila.condicion(*this)) return;
  // The chain starts from the default and not from the current member, so a reload does not carry
  // over a value whose key has since been removed.
  TValorClave valor = fila.defecto ? fila.defecto(*this) : ValorCero(fila.tipo);
  // Each source receives the result so far as its default, so the last one that has the key wins.
  // With default 5, 7 in the first source and no key in the second, the result is 7; if the second
  // holds 9, it is 9.
  for (const TFuenteClave& fuente : fila.fuentes) {
    TAppStorage* st = Almacen(fuente.almacen);
    if (!st) continue;
    // Joined paths need a system storage, in line with RutaSistema, which gives an empty path
    // without one.
    if (fuente.rutaUnida && !StorageSistema) continue;
    // Such a source is a fallback, consulted only while the value so far is empty text.
    if (fuente.siVacio && !ComoTexto(valor).empty()) continue;
    // The path uses the profile code held at this moment, so the rows that load the profile must
    // run before those that use it.
    const std::string ruta = fuente.perfil ? RutaPerfilTerminal(fuente.ruta) : fuente.ruta;
    valor = LeerValor(*st, ruta, fila, valor);
  }
  if (fila.rango) {
    const std::int64_t v = ComoEntero(valor);
    if (v < fila.rango->minimo || v > fila.rango->maximo) valor = fila.rango->sustituto;
  }
  fila.miembro.escribir(*this, valor);
  // Runs after the member is written, so the hook sees the new value.
  if (fila.despues) fila.despues(*this);
}

// Rows run in table order within a phase, so a row that depends on another member must come after
// it.
void TConfigFile::LeerFase(TFaseCarga fase) {
  for (const TTablaClaves* tabla : TablasClaves()) {
    for (const TClaveConfig& fila : tabla->Filas()) {
      if (fila.fase == fase) LeerFila(fila);
    }
  }
}

void TConfigFile::LoadSettings() {
  LeerFase(TFaseCarga::Ini);
  if (StorageEmpresa) LeerFase(TFaseCarga::Empresa);
  if (StorageSistema) {
    LeerFase(TFaseCarga::Sistema);
    // Sits between the two system phases so that the SistemaFinal rows are read after any
    // migration.
    MigrarMagnitudes();
    LeerFase(TFaseCarga::SistemaFinal);
  }
  // The two options exclude each other and offers win. Because the baseline is taken afterwards,
  // the forced false is not by itself a change for Save to write.
  if (AcumulaCantidadesLineaTicket && ActivarOfertas) AcumulaCantidadesLineaTicket = false;
  RegistrarPerfil();
  // Must stay last, so that the adjustments above belong to the baseline. If an earlier step
  // throws, the previous baseline remains.
  TomarReferencia();
}

// The old sections of enabled and disabled magnitudes become the comma text of
// Balanza\Magnitudes, once.
void TConfigFile::MigrarMagnitudes() {
  Magnitudes = SplitCommaText(StorageSistema->ReadString("Balanza\\Magnitudes", ""));
  // A filled key means there is nothing to migrate, which makes repeated loads harmless.
  if (!Magnitudes.empty()) return;
  LeerSeccionSistema("BalanzaEnabledMagnitudes", Magnitudes);
  if (Magnitudes.empty()) return;
  std::unique_lock<std::recursive_mutex> bloqueo;
  // The pointer is still null during construction, since SetBloqueoSistema can only be called
  // later; the caller's own lock covers that case. The mutex is recursive, so a caller already
  // holding it can enter again.
  if (FBloqueoSistema != nullptr) {
    bloqueo = std::unique_lock(*FBloqueoSistema);
    // Another call may have migrated them meanwhile.
    if (!SplitCommaText(StorageSistema->ReadString("Balanza\\Magnitudes", "")).empty()) return;
  }
  // The new key and the removal of the old sections commit together or not at all.
  TAmbitoTransaccion transaccion(StorageSistema->Transaction());
  StorageSistema->WriteString("Balanza\\Magnitudes", JoinCommaText(Magnitudes));
  TIBSQL sql(&StorageSistema->Database(), &StorageSistema->Transaction());
  // The disabled section is dropped too, although only the enabled lines were copied to the new
  // key.
  sql.SQL().Add("DELETE FROM CONFIG WHERE SECTION IN ('BalanzaEnabledMagnitudes','BalanzaDisabledMagnitudes')");
  sql.ExecQuery();
  transaccion.Confirmar();
}

// With profiles on, the terminal's profile code (at most 10 characters) must
// exist in PERFIL_TERM.
void TConfigFile::RegistrarPerfil() {
  if (!ConfVisualTerminal) return;
  std::string codigo = PerfilTerminal.Datos().Perfil;
  if (EnBlanco(codigo)) codigo = IdTerminal;
  // Cut before the lookup, so that Existe and Insertar work with the same code.
  PerfilTerminal.Datos().Perfil = PrimerosCaracteres(codigo, 10);
  // The code is settled before this return because RutaPerfilTerminal uses it with or without a
  // company storage.
  if (!StorageEmpresa) return;
  TIBDatabase& db = StorageEmpresa->Database();
  TIBTransaction& tr = StorageEmpresa->Transaction();
  TAmbitoTransaccion transaccion(tr);
  TIBQuery query(&db, &tr);
  if (!PerfilTerminal.Existe(query)) {
    PerfilTerminal.Datos().DescPerfil = (PerfilTerminal.Datos().Perfil);
    TIBSQL sql(&db, &tr);
    PerfilTerminal.Insertar(sql);
  }
  transaccion.Confirmar();
}

std::string TConfigFile::RutaSistema(std::string_view seccion, std::string_view clave) const {
  if (!StorageSistema) return {};
  std::string ruta(seccion);
  ruta += '\\';
  ruta += clave;
  return ruta;
}

std::string TConfigFile::RutaPerfilTerminal(std::string_view ruta) const {
  if (!ConfVisualTerminal) return std::string(ruta);
  const std::string& codigo = PerfilTerminal.Datos().Perfil;
  const std::size_t p = ruta.find('\\');
  if (p == std::string_view::npos) return codigo;
  // The prefix keeps its backslash and the tail starts with the same one, so the code lands
  // between two: with code T01, "Ventas\Salon" becomes "Ventas\T01\Salon".
  std::string resultado(ruta.substr(0, p + 1));
  resultado += codigo;
  resultado += ruta.substr(p);
  return resultado;
}

void TConfigFile::LeerSeccionSistema(std::string_view seccion, std::vector<std::string>& lista) const {
  if (!StorageSistema) return;
  for (std::string& linea : StorageSistema->ReadSection(seccion)) lista.push_back(std::move(linea));
}

void TConfigFile::LeerClientesGasto() {
  if (!StorageEmpresa) return;
  // Cleared only once a storage is known to exist; without one the current entries stay.
  LimpiarClientesGasto();
  for (const std::string& linea : StorageEmpresa->ReadSection(kSeccionClientesGasto)) {
    // Splits at the first "=", so the charge may contain more of them: "120=A=B" gives customer
    // 120 and charge "A=B". A line without "=" is all name, with an empty charge.
    const std::size_t igual = linea.find('=');
    const std::string nombre = linea.substr(0, igual);
    const std::string valor = igual == std::string::npos ? std::string() : linea.substr(igual + 1);
    ClientesGasto.push_back(TClienteGastoRavelmo{StrToInt(nombre), valor});
  }
}

int TConfigFile::LimpiarClientesGasto() {
  const int n = static_cast<int>(ClientesGasto.size());
  ClientesGasto.clear();
  return n;
}

void TConfigFile::TomarReferencia() {
  referencia_.clear();
  for (const TTablaClaves* tabla : TablasClaves()) {
    for (const TClaveConfig& fila : tabla->Filas()) {
      // Rows without a save destination need no baseline. The row's address is the key, so the
      // tables must stay in place for as long as this object lives.
      if (!fila.guardado.empty()) referencia_[&fila] = fila.miembro.leer(*this);
    }
  }
  referenciaClientesGasto_ = ClientesGasto;
}

void TConfigFile::GuardarFila(const TClaveConfig& fila, const TDestinoGuardado& destino) {
  TAppStorage& st = *Destino(destino.destino);
  const std::string ruta = destino.perfil ? RutaPerfilTerminal(destino.ruta) : destino.ruta;
  const bool ini = EsIni(destino.destino);
  TValorClave valor = fila.miembro.leer(*this);
  switch (fila.tipo) {
    case TTipoClave::Texto:
    case TTipoClave::EnteroTexto: {
      std::string texto = ComoTexto(valor);
      // A single space stands for empty text in the destinations that ask for this form.
      if (destino.forma == TFormaGuardado::BlancoSiVacio && texto.empty()) texto = " ";
      st.WriteString(ruta, texto);
      break;
    }
    case TTipoClave::Entero: st.WriteInteger(ruta, Entero32(ComoEntero(valor))); break;
    case TTipoClave::Booleano:
      if (destino.forma == TFormaGuardado::Entero01) st.WriteInteger(ruta, ComoBooleano(valor) ? 1 : 0);
      else st.WriteBool(ruta, ComoBooleano(valor));
      break;
    case TTipoClave::Flotante: st.WriteFloat(ruta, ComoNumero(valor)); break;
    case TTipoClave::Fecha:
      if (ini) st.WriteString(ruta, DateToStr(ComoNumero(valor)));
      else st.WriteDateTime(ruta, ComoNumero(valor));
      break;
    case TTipoClave::Hora: {
      // A time of day is kept on day zero.
      const TDateTime hora = TimeOf(ComoNumero(valor));
      // The member is normalised as well, so the baseline taken after the save matches what was
      // written: 45000.75 becomes 0.75, which is 18:00.
      fila.miembro.escribir(*this, hora);
      if (ini) st.WriteString(ruta, TimeToStr(hora));
      else st.WriteDateTime(ruta, hora);
      break;
    }
    case TTipoClave::FechaHora:
      if (ini) st.WriteString(ruta, DateTimeToStr(ComoNumero(valor)));
      else st.WriteDateTime(ruta, ComoNumero(valor));
      break;
    case TTipoClave::Lista: st.WriteStringList(ruta, ComoLista(valor), fila.item); break;
    case TTipoClave::TextoComas: st.WriteString(ruta, JoinCommaText(ComoLista(valor))); break;
    // Reverses DecodificarUUE: the text goes back to single bytes first and is encoded afterwards.
    case TTipoClave::TextoUUE: st.WriteString(ruta, EncodeUUE(Utf8ToWin1252(ComoTexto(valor)), ' ')); break;
    case TTipoClave::SeccionIni:
      // The section is erased first so that lines dropped from the list do not survive in the
      // file.
      st.EraseSection(ruta);
      for (const std::string& linea : ComoLista(valor)) {
        const std::size_t igual = linea.find('=');
        // A line without "=" or with nothing before it has no key to write under, so it is
        // skipped.
        if (igual == std::string::npos || igual == 0) continue;
        st.WriteString(ruta + "\\" + linea.substr(0, igual), linea.substr(igual + 1));
      }
      break;
  }
}

bool TConfigFile::GuardarFase(TFaseGuardado fase) {
  bool escrito = false;
  for (const TTablaClaves* tabla : TablasClaves()) {
    for (const TClaveConfig& fila : tabla->Filas()) {
      if (fila.guardado.empty()) continue;
      // Mirrors the test in LeerFila, so a row that was not loaded for lack of a storage is not
      // written either.
      if (fila.soloConAmbos && !(StorageEmpresa && StorageSistema)) continue;
      const auto ref = referencia_.find(&fila);
      // A row missing from the baseline counts as changed. The baseline is refreshed only at the
      // end of Save, so each phase compares with the same values.
      if (ref != referencia_.end() && ref->second == fila.miembro.leer(*this)) continue;
      for (const TDestinoGuardado& destino : fila.guardado) {
        // A row may have destinations in several phases, and each pass writes just its own.
        if (destino.fase != fase) continue;
        GuardarFila(fila, destino);
        escrito = true;
      }
    }
  }
  return escrito;
}

// Replaces the whole section, so customers removed from the list disappear from it. Needs a
// company storage and runs inside the transaction that Save opens, which keeps the delete and the
// inserts together.
void TConfigFile::GuardarClientesGasto() {
  TIBSQL sql(&StorageEmpresa->Database(), &StorageEmpresa->Transaction());
  sql.SQL().Add("DELETE FROM CONFIG WHERE SECTION='Ravelmo_CliGasto'");
  sql.ExecQuery();
  for (const TClienteGastoRavelmo& cliente : ClientesGasto) {
    StorageEmpresa->WriteString(std::string(kSeccionClientesGasto) + "\\" + IntToStr(cliente.Cliente),
                                cliente.Cargo);
  }
}

void TConfigFile::Save(std::recursive_mutex* bloqueoSistema) {
  // A lock passed by the caller takes precedence over the stored one.
  if (bloqueoSistema == nullptr) bloqueoSistema = FBloqueoSistema;
  // Runs outside the transactions below, so a later failure does not roll these writes back.
  GuardarFase(TFaseGuardado::Siempre);
  // Each storage's phase commits whole; a failure half-way rolls its writes
  // back instead of leaving them for the next save to commit.
  if (StorageEmpresa) {
    TAmbitoTransaccion transaccion(StorageEmpresa->Transaction());
    GuardarFase(TFaseGuardado::Empresa);
    // The charges are not compared by GuardarFase; they have a baseline of their own.
    if (ClientesGasto != referenciaClientesGasto_) GuardarClientesGasto();
    transaccion.Confirmar();
  }
  if (StorageSistema) {
    // Declared before the transaction so that it is destroyed after it: the commit or rollback
    // finishes while the lock is still held.
    std::unique_lock<std::recursive_mutex> bloqueo;
    if (bloqueoSistema) bloqueo = std::unique_lock<std::recursive_mutex>(*bloqueoSistema);
    TAmbitoTransaccion transaccion(StorageSistema->Transaction());
    GuardarFase(TFaseGuardado::Sistema);
    transaccion.Confirmar();
  }
  // Reached only when no phase threw. After a failure the old baseline stays, so the next save
  // compares with it again, even for a company phase that had already committed.
  TomarReferencia();
}
