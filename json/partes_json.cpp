/*
 * Converts customers, possible customers, customer contacts and sub-accounts to and from JSON by
 * means of tables. Each record has one table for writing and one for reading, whose entries join a
 * key to a small function that gets or sets the value as text. The public functions at the end
 * only hand a table and a record to EscribirClaves or LeerClaves. Adding a key therefore means
 * adding a table entry, and the two directions must be changed separately because their keys
 * differ.
 */
#include "json/partes_json.h"

#include <nlohmann/json.hpp>

#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "business/parties/grupo_cliente.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/ruta.h"
#include "business/parties/subcuenta.h"
#include "business/pricing/tabla_descuentos.h"
#include "business/pricing/tarjeta_fidelizacion.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "json/claves_json.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"

using Json = nlohmann::ordered_json;
using namespace claves_json;

namespace {

// A text member of the record, both ways.
template <class T, class D>
TClaveSalida<T> Sale(const char* clave, std::string D::*m) {
  // The member pointer is captured by value and the record arrives as an argument, so an entry is
  // tied to no particular object and can serve them all.
  return {clave, [m](const T& o) { return o.Datos().*m; }};
}
template <class T, class D>
TClaveEntrada<T> Entra(const char* clave, std::string D::*m) {
  // The text is stored as sent, with no trimming or length check at this point.
  return {clave, true, [m](T& o, const std::string& t) { o.Datos().*m = t; }};
}
// Accepts members of TDatosCliente only, which is why the sub-account table writes its coordinates
// with functions of its own.
template <class T>
TClaveSalida<T> SaleDecimal(const char* clave, double TDatosCliente::*m) {
  return {clave, [m](const T& o) { return TextoDecimal(o.Datos().*m); }};
}
// Unlike SaleDecimal, this is open to any data record, and both the customer and the sub-account
// tables use it.
template <class T, class D>
TClaveEntrada<T> EntraDecimal(const char* clave, double D::*m) {
  return {clave, true, [m](T& o, const std::string& t) { o.Datos().*m = Decimal(t); }};
}
// Turns the text into a bool through EsS. The writing table gives the same fields back through SN.
TClaveEntrada<TCliente> EntraFlag(const char* clave, bool TDatosCliente::*m) {
  return {clave, false, [m](TCliente& c, const std::string& t) { c.Datos().*m = EsS(t); }};
}

using C = TCliente;
using DC = TDatosCliente;

// Several values are not plain columns. The group, seller, route, payment method, discount table
// and loyalty card are read from the objects attached to the customer, so they show what those
// objects hold at the time. The three "tiene_" keys come from the counts of the customer's lists,
// so a list that was not loaded reads as empty. The discount table number is written unsigned: -1
// would come out as 4294967295.
const std::vector<TClaveSalida<C>>& SalidaCliente() {
  // Built on the first call and kept until the program ends, so returning a reference is valid.
  // The language makes this first construction happen once even when several threads arrive
  // together. An "activo" holding the null character is written as empty text, not as a string
  // containing that character.
  static const std::vector<TClaveSalida<C>> claves{
      {"cliente", [](const C& c) { return std::to_string(c.Datos().Cliente); }},
      Sale<C>("nombre", &DC::Nombre),
      Sale<C>("nomcomercial", &DC::NomComercial),
      Sale<C>("nif", &DC::Nif),
      Sale<C>("direccion", &DC::Direccion),
      Sale<C>("poblacion", &DC::Poblacion),
      SalidaProvincia<C>(),
      SalidaPais<C>(),
      Sale<C>("cpostal", &DC::CPostal),
      Sale<C>("tlffijo", &DC::TlfFijo),
      Sale<C>("tlfmovil", &DC::TlfMovil),
      Sale<C>("email", &DC::Email),
      Sale<C>("observaciones", &DC::Observaciones),
      {"grupo", [](const C& c) { return c.GetGrupo().Datos().GrupoCliente; }},
      {"vendedor_", [](const C& c) { return c.GetVendedor().DatosUsuario().Vendedor; }},
      {"ruta_", [](const C& c) { return c.GetRuta().Datos().Ruta; }},
      Sale<C>("ordenruta", &DC::OrdenRuta),
      {"conrecargo", [](const C& c) { return SN(c.Datos().ConRecargo); }},
      {"exentoiva", [](const C& c) { return SN(c.Datos().ExentoIva); }},
      SaleDecimal<C>("recfinanciero", &DC::RecFinanciero),
      SaleDecimal<C>("porretencion", &DC::PorRetencion),
      SaleDecimal<C>("dto", &DC::Dto),
      SaleDecimal<C>("incremento", &DC::Incremento),
      SaleDecimal<C>("saldo", &DC::Saldo),
      SaleDecimal<C>("impriesgo", &DC::ImpRiesgo),
      Sale<C>("tarifa_articulo_", &DC::Tarifa),
      {"formapago_", [](const C& c) { return std::to_string(c.GetFormaPago().Datos().FormaPago); }},
      {"tabladtos",
       [](const C& c) { return std::to_string(static_cast<std::uint32_t>(c.GetTablaDescuentos().Datos().Tarifa)); }},
      SaleDecimal<C>("lon", &DC::Longitud),
      SaleDecimal<C>("lat", &DC::Latitud),
      {"activo", [](const C& c) { return c.Datos().Activo == '\0' ? std::string() : std::string(1, c.Datos().Activo); }},
      Sale<C>("obs_estado", &DC::ObsEstado),
      {"tiene_subcuentas", [](const C& c) { return SN(c.Subcuentas().GetCount() > 0); }},
      {"tiene_contactos", [](const C& c) { return SN(c.Contactos().GetCount() > 0); }},
      {"tiene_objetos_reparacion", [](const C& c) { return SN(c.Automoviles().GetCount() > 0); }},
      {"tarifa_rep", [](const C& c) { return std::to_string(c.Datos().TarifaRep); }},
      SaleDecimal<C>("dto_mat", &DC::DtoMat),
      SaleDecimal<C>("dto_mo", &DC::DtoMo),
      SaleDecimal<C>("dto_maq", &DC::DtoMaq),
      SaleDecimal<C>("dto_item", &DC::DtoItems),
      {"lopd_firmado", [](const C& c) { return SN(c.Datos().LopdFirmado); }},
      {"lopd_fecfirma", [](const C& c) { return DateToStr(c.Datos().LopdFecFirma); }},
      {"ptos_consolidados", [](const C& c) { return std::to_string(c.GetTarjeta().Datos().SaldoConsol); }},
      {"ptos_fecconsol", [](const C& c) { return DateTimeToStr(c.GetTarjeta().Datos().FechaConsol); }},
  };
  return claves;
}

// Some keys differ from those written for the same field: "nombre_com" for "nomcomercial",
// "recargo" for "conrecargo", "longitud" and "latitud" for "lon" and "lat", and "fecha_firma_lopd"
// for "lopd_fecfirma". An object produced by ClienteToJSON is thus not a valid input as it stands.
// The customer number, balance, risk and discounts have no entry here, so a client cannot change
// them this way.
const std::vector<TClaveEntrada<C>>& EntradaCliente() {
  // Seller, route and payment method receive just their code. Nothing is queried, so the other
  // data of those attached objects stays as it was until someone loads them.
  static const std::vector<TClaveEntrada<C>> claves{
      Entra<C>("nif", &DC::Nif),
      Entra<C>("nombre", &DC::Nombre),
      Entra<C>("nombre_com", &DC::NomComercial),
      Entra<C>("direccion", &DC::Direccion),
      Entra<C>("cpostal", &DC::CPostal),
      Entra<C>("poblacion", &DC::Poblacion),
      EntradaProvincia<C>(),
      EntradaPais<C>(),
      Entra<C>("email", &DC::Email),
      {"vendedor_", true, [](C& c, const std::string& t) { c.GetVendedor().DatosUsuario().Vendedor = t; }},
      {"ruta_", true, [](C& c, const std::string& t) { c.GetRuta().Datos().Ruta = t; }},
      {"formapago_", true,
       [](C& c, const std::string& t) {
         const std::int32_t fp = StrToInt(t);
         // Only a positive code replaces the payment method: "3" sets 3, while "0" or "-1" keeps
         // the one the customer has.
         if (fp > 0) c.GetFormaPago().Datos().FormaPago = static_cast<std::int16_t>(fp);
       }},
      Entra<C>("ordenruta", &DC::OrdenRuta),
      Entra<C>("tlffijo", &DC::TlfFijo),
      Entra<C>("tlfmovil", &DC::TlfMovil),
      Entra<C>("observaciones", &DC::Observaciones),
      EntraFlag("recargo", &DC::ConRecargo),
      EntraFlag("exentoiva", &DC::ExentoIva),
      EntraDecimal<C>("longitud", &DC::Longitud),
      EntraDecimal<C>("latitud", &DC::Latitud),
      EntraFlag("lopd_firmado", &DC::LopdFirmado),
      {"fecha_firma_lopd", false, [](C& c, const std::string& t) { c.Datos().LopdFecFirma = FechaHora(t); }},
  };
  return claves;
}

using P = TPosibleCliente;
using DP = TDatosPosibleCliente;

// A shorter set than the customer's, with the same key names except for the record's own number,
// which goes out as "posible_cliente_".
const std::vector<TClaveSalida<P>>& SalidaPosible() {
  static const std::vector<TClaveSalida<P>> claves{
      {"posible_cliente_", [](const P& p) { return std::to_string(p.Datos().PosibleCliente); }},
      Sale<P>("nombre", &DP::Nombre),
      Sale<P>("nomcomercial", &DP::NomComercial),
      Sale<P>("nif", &DP::Nif),
      Sale<P>("direccion", &DP::Direccion),
      Sale<P>("poblacion", &DP::Poblacion),
      SalidaProvincia<P>(),
      SalidaPais<P>(),
      Sale<P>("cpostal", &DP::CPostal),
      Sale<P>("tlffijo", &DP::TlfFijo),
      Sale<P>("tlfmovil", &DP::TlfMovil),
      Sale<P>("email", &DP::Email),
      Sale<P>("observaciones", &DP::Observaciones),
      {"vendedor_", [](const P& p) { return p.GetVendedor().DatosUsuario().Vendedor; }},
  };
  return claves;
}

// The trade name arrives as "nombre_com" but is written as "nomcomercial", as with customers. The
// record's number is not read, so it remains what the caller put there.
const std::vector<TClaveEntrada<P>>& EntradaPosible() {
  // The seller entry sets the code alone, without loading the seller.
  static const std::vector<TClaveEntrada<P>> claves{
      Entra<P>("nif", &DP::Nif),
      Entra<P>("nombre", &DP::Nombre),
      Entra<P>("nombre_com", &DP::NomComercial),
      Entra<P>("direccion", &DP::Direccion),
      Entra<P>("cpostal", &DP::CPostal),
      Entra<P>("poblacion", &DP::Poblacion),
      EntradaProvincia<P>(),
      EntradaPais<P>(),
      Entra<P>("email", &DP::Email),
      {"vendedor_", true, [](P& p, const std::string& t) { p.GetVendedor().DatosUsuario().Vendedor = t; }},
      Entra<P>("tlffijo", &DP::TlfFijo),
      Entra<P>("tlfmovil", &DP::TlfMovil),
      Entra<P>("observaciones", &DP::Observaciones),
  };
  return claves;
}

using K = TContactoCliente;
using DK = TDatosContacto;

// Contacts need their own pair of helpers because their fields are reached through
// DatosContacto(), whereas the generic ones go through Datos().
TClaveSalida<K> SaleContacto(const char* clave, std::string DK::*m) {
  return {clave, [m](const K& k) { return k.DatosContacto().*m; }};
}
TClaveEntrada<K> EntraContacto(const char* clave, std::string DK::*m) {
  // Writes to the same record that SaleContacto reads, so a field set here is what the writing
  // table returns.
  return {clave, true, [m](K& k, const std::string& t) { k.DatosContacto().*m = t; }};
}

// The customer number comes from the linked customer when there is one, and otherwise from the
// contact's own row, so a contact held without its customer can still be written. The two
// telephone columns carry no kind in their names: the first goes out as "tlffijo" and the second
// as "tlfmovil", and the reading table must keep that pairing.
const std::vector<TClaveSalida<K>>& SalidaContacto() {
  static const std::vector<TClaveSalida<K>> claves{
      {"cliente_",
       [](const K& k) { return std::to_string(k.GetCliente() != nullptr ? k.GetCliente()->Datos().Cliente
                                                                         : k.Datos().Cliente); }},
      {"numero_", [](const K& k) { return std::to_string(k.DatosContacto().NumeroCont); }},
      SaleContacto("nombre", &DK::Nombre),
      SaleContacto("nif", &DK::Nif),
      SaleContacto("direccion", &DK::Direccion),
      SaleContacto("poblacion", &DK::Poblacion),
      SalidaProvincia<K>(),
      SalidaPais<K>(),
      SaleContacto("cpostal", &DK::CPostal),
      SaleContacto("tlffijo", &DK::Telefono1),
      SaleContacto("tlfmovil", &DK::Telefono2),
      SaleContacto("email", &DK::Email),
  };
  return claves;
}

// Neither "cliente_" nor "numero_" is read. Which contact is being changed is settled by the
// caller, and these keys cannot move it to another customer or number.
const std::vector<TClaveEntrada<K>>& EntradaContacto() {
  static const std::vector<TClaveEntrada<K>> claves{
      EntraContacto("nombre", &DK::Nombre),
      EntraContacto("nif", &DK::Nif),
      EntraContacto("direccion", &DK::Direccion),
      EntraContacto("cpostal", &DK::CPostal),
      EntraContacto("poblacion", &DK::Poblacion),
      EntradaProvincia<K>(),
      EntradaPais<K>(),
      EntraContacto("email", &DK::Email),
      EntraContacto("tlffijo", &DK::Telefono1),
      EntraContacto("tlfmovil", &DK::Telefono2),
  };
  return claves;
}

using S = TSubcuenta;
using DS = TDatosSubcuenta;

// The owner's number is asked of the sub-account itself through NumeroCliente(), and the route is
// read from the attached object. Coordinates are turned into text by the same TextoDecimal as the
// customer's.
const std::vector<TClaveSalida<S>>& SalidaSubcuenta() {
  static const std::vector<TClaveSalida<S>> claves{
      {"cliente_", [](const S& s) { return std::to_string(s.NumeroCliente()); }},
      {"numero_", [](const S& s) { return std::to_string(s.Datos().Numero); }},
      Sale<S>("descripcion", &DS::Descripcion),
      Sale<S>("nif", &DS::Nif),
      Sale<S>("direccion", &DS::Direccion),
      Sale<S>("poblacion", &DS::Poblacion),
      SalidaProvincia<S>(),
      SalidaPais<S>(),
      Sale<S>("cpostal", &DS::CPostal),
      Sale<S>("tlffijo", &DS::TlfFijo),
      Sale<S>("tlfmovil", &DS::TlfMovil),
      Sale<S>("email", &DS::Email),
      Sale<S>("observaciones", &DS::Observaciones),
      {"ruta_", [](const S& s) { return s.GetRuta().Datos().Ruta; }},
      Sale<S>("referencia", &DS::Referencia),
      {"lon", [](const S& s) { return TextoDecimal(s.Datos().Longitud); }},
      {"lat", [](const S& s) { return TextoDecimal(s.Datos().Latitud); }},
  };
  return claves;
}

// Here the coordinates use "lon" and "lat" in both directions, unlike the customer's. The owner
// and the sub-account's number are left out, so they stay as the caller set them, and the route
// receives its code only.
const std::vector<TClaveEntrada<S>>& EntradaSubcuenta() {
  static const std::vector<TClaveEntrada<S>> claves{
      Entra<S>("descripcion", &DS::Descripcion),
      Entra<S>("nif", &DS::Nif),
      Entra<S>("direccion", &DS::Direccion),
      Entra<S>("cpostal", &DS::CPostal),
      Entra<S>("poblacion", &DS::Poblacion),
      EntradaProvincia<S>(),
      EntradaPais<S>(),
      Entra<S>("email", &DS::Email),
      {"ruta_", true, [](S& s, const std::string& t) { s.GetRuta().Datos().Ruta = t; }},
      Entra<S>("tlffijo", &DS::TlfFijo),
      Entra<S>("tlfmovil", &DS::TlfMovil),
      Entra<S>("observaciones", &DS::Observaciones),
      Entra<S>("referencia", &DS::Referencia),
      EntraDecimal<S>("lon", &DS::Longitud),
      EntraDecimal<S>("lat", &DS::Latitud),
  };
  return claves;
}

}  // namespace

Json ClienteToJSON(const TCliente& cliente) { return EscribirClaves(SalidaCliente(), cliente); }
// Uses the same table as ClienteToJSON with JsonTextObject as the target, so a key added to the
// table reaches both forms without further work.
Json ClienteEscritoJSON(const TCliente& cliente) { return EscribirClaves<JsonTextObject>(SalidaCliente(), cliente); }
// Changes the customer in memory only; saving it is up to the caller.
void JSONToCliente(const Json& json, TCliente& cliente) { LeerClaves(EntradaCliente(), json, cliente); }
Json PosibleClienteToJSON(const TPosibleCliente& posible) { return EscribirClaves(SalidaPosible(), posible); }
// Shares its table with PosibleClienteToJSON, which keeps the keys of the two forms the same.
Json PosibleClienteEscritoJSON(const TPosibleCliente& posible) {
  return EscribirClaves<JsonTextObject>(SalidaPosible(), posible);
}
void JSONToPosibleCliente(const Json& json, TPosibleCliente& posible) { LeerClaves(EntradaPosible(), json, posible); }
Json ContactoClienteToJSON(const TContactoCliente& contacto) { return EscribirClaves(SalidaContacto(), contacto); }
// Fills a contact that the caller has already identified, since the table holds no key for its
// customer or number.
void JSONToContactoCliente(const Json& json, TContactoCliente& contacto) {
  LeerClaves(EntradaContacto(), json, contacto);
}
Json SubcuentaToJSON(const TSubcuenta& subcuenta) { return EscribirClaves(SalidaSubcuenta(), subcuenta); }
// As with contacts, the sub-account must already carry its owner and number when they matter to
// the caller.
void JSONToSubcuenta(const Json& json, TSubcuenta& subcuenta) { LeerClaves(EntradaSubcuenta(), json, subcuenta); }
