/*
 * Writes contracts, their lines and CRM actions as JSON, and applies a client's JSON to an action.
 * Contracts and lines are built directly as ordered objects. An action goes through one template,
 * EscribirAccion, whose key sequence serves two targets: a tree, reached through the TArbolTexto
 * adapter, and plain text, reached through JsonObjectWriter. Dates and integers are formatted into
 * small buffers inside temporaries and handed over as views, so a view must be used before its
 * temporary ends. Reading goes the other way in JSONToAccion, which changes the action in place,
 * key by key.
 */
#include "json/crm_json.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "business/catalogue/articulo.h"
#include "business/parties/accion.h"
#include "business/parties/carga_acciones.h"
#include "business/parties/cliente.h"
#include "business/parties/contrato.h"
#include "business/parties/linea_contrato.h"
#include "business/parties/maestros_codificados.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/proveedor.h"
#include "business/parties/subcuenta.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "json/claves_json.h"
#include "json/json_valores.h"
#include "platform/db/ibx.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"

using Json = nlohmann::ordered_json;

namespace {

std::string Fecha(TDateTime fecha) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", fecha); }

using claves_json::Requerida;

// An optional key: its integer when present and above 0 (a present text that is
// not an integer raises).
std::int32_t Positivo(const Json& json, const char* clave) {
  // The presence test comes first because EnteroDe raises for a missing key, while here a missing
  // key is allowed.
  if (!TextoClaveJSON(json, clave)) return 0;
  const std::int32_t valor = claves_json::EnteroDe(json, clave);
  // Zero and negative numbers give the same 0 as a missing key, so callers can use the result
  // itself as their condition: "-4" returns 0 and the caller's branch is skipped.
  return valor > 0 ? valor : 0;
}

// A CRM date: any moment of the year 1900 means no date.
TDateTime FechaCRM(const std::string& texto) {
  // Only the year decides: "15/06/1900 10:30:00" becomes 0, while a date of 1899 or 1901 is
  // returned as read. A text that is no date raises in FechaHora before the year is looked at.
  const TDateTime fecha = claves_json::FechaHora(texto);
  return FormatDateTime("yyyy", fecha) == "1900" ? 0 : fecha;
}

}  // namespace

// The state and the article may be null; their keys are then written with empty texts, so a line
// has the same keys in either case. The contract's number is not among them: ContratoToJSON adds
// it.
Json LineaContratoToJSON(const TLineaContrato& linea) {
  const TDatosLineaContrato& d = linea.Datos();
  const TEstadoContrato* estado = linea.GetEstado();
  const TArticulo* articulo = linea.GetArticulo();
  Json j = Json::object();
  j["linea_"] = std::to_string(linea.Numeracion().Linea);
  j["estado_"] = estado ? estado->Datos().Codigo : "";
  j["estado"] = estado ? estado->Datos().Descripcion : "";
  // Without a state the colour 0 still goes through ColorRGB, so the key holds a number's text in
  // both cases.
  j["color"] = std::to_string(ColorRGB(estado ? estado->Datos().Color : 0));
  j["articulo_"] = articulo ? articulo->Datos().Articulo : "";
  // The description and the two data texts come from the line's own record, not from the article,
  // so they are written even when the article is null.
  j["articulo_descripcion"] = d.ArticuloDescripcion;
  j["articulo_dato1"] = d.ArticuloDato1;
  j["articulo_dato2"] = d.ArticuloDato2;
  j["cantidad"] = TextoDecimal(d.Cantidad);
  j["precio_efectivo"] = TextoDecimal(d.PrecioEfectivo);
  j["por_dto_ini"] = TextoDecimal(d.PorDtoInicial);
  j["por_dto1"] = TextoDecimal(d.PorDto1);
  j["por_dto2"] = TextoDecimal(d.PorDto2);
  j["por_dto3"] = TextoDecimal(d.PorDto3);
  j["por_dto4"] = TextoDecimal(d.PorDto4);
  j["fecha_compra"] = Fecha(d.FechaCompra);
  j["fecha_inicio"] = Fecha(d.FechaInicio);
  j["periodicidad"] = std::to_string(d.PeriodicidadDias);
  j["fecha_renovacion"] = Fecha(d.FechaRenovacion);
  j["fecha_baja"] = Fecha(d.FechaBaja);
  j["motivo_baja"] = d.MotivoBaja;
  j["observaciones"] = d.Observaciones;
  return j;
}

Json ContratoToJSON(const TContrato& contrato) {
  const TDatosContrato& d = contrato.Datos();
  const std::string numero = std::to_string(d.Contrato);
  Json j = Json::object();
  j["contrato_"] = numero;
  j["tipo_"] = contrato.GetTipoContrato().Datos().Codigo;
  j["tipo"] = contrato.GetTipoContrato().Datos().Descripcion;
  // Assigned without std::to_string, unlike "formapago_" below, because clients read this key as a
  // JSON number.
  j["cliente_"] = contrato.GetCliente().Datos().Cliente;
  j["vendedor_"] = contrato.GetVendedor().DatosUsuario().Vendedor;
  j["operador1_"] = contrato.GetOperador1().DatosUsuario().Vendedor;
  j["operador2_"] = contrato.GetOperador2().DatosUsuario().Vendedor;
  j["fecha_alta"] = Fecha(d.FechaAlta);
  j["fecha_baja"] = Fecha(d.FechaBaja);
  j["formapago_"] = std::to_string(contrato.GetFormaPago().Datos().FormaPago);
  j["observaciones"] = contrato.Observaciones();
  Json lineas = Json::array();
  for (int i = 0; i < contrato.Lineas().GetCount(); ++i) {
    // The line knows nothing of its contract here, so the number is added afterwards; in an
    // ordered object that makes "contrato_" the last key of each line.
    Json linea = LineaContratoToJSON(contrato.Lineas().GetItem(i));
    linea["contrato_"] = numero;
    lineas.push_back(std::move(linea));
  }
  j["lineas_contrato"] = std::move(lineas);
  return j;
}

namespace {

// A date as Fecha writes it, in a buffer of its own: the digits of its parts
// where each fits its width (every stored date), else FormatDateTime's text.
class TTextoFecha {
 public:
  explicit TTextoFecha(TDateTime fecha) {
    const TDateTimeParts p = DecodeDateTime(fecha);
    // Two characters hold 0 to 99, and the year's two pairs 0 to 9999. Beyond that dos would write
    // something that is no digit: for 100, n / 10 is 10 and '0' + 10 is ':'.
    if (p.year < 0 || p.year > 9999 || p.month < 0 || p.month > 99 || p.day < 0 || p.day > 99 || p.hour > 99) {
      // A text in FLargo is also what tells Vista which member to show; FCorto stays unset on this
      // path and must not be read.
      FLargo = Fecha(fecha);
      return;
    }
    const auto dos = [](char* c, int n) {
      c[0] = static_cast<char>('0' + n / 10);
      c[1] = static_cast<char>('0' + n % 10);
    };
    char* c = FCorto;
    dos(c, p.day);
    c[2] = '/';
    dos(c + 3, p.month);
    c[5] = '/';
    // The year is written as two pairs: 2024 gives 20 from the division and 24 from the remainder.
    dos(c + 6, p.year / 100);
    dos(c + 8, p.year % 100);
    c[10] = ' ';
    dos(c + 11, p.hour);
    c[13] = ':';
    dos(c + 14, p.minute);
    c[16] = ':';
    dos(c + 17, p.second);
  }
  // The date's text.
  std::string_view Vista() const { return FLargo.empty() ? std::string_view(FCorto, sizeof FCorto) : FLargo; }

 private:
  // Exactly the 19 characters of "dd/mm/yyyy hh:nn:ss", with no terminating NUL: the length comes
  // from sizeof, so this must never be passed on as a C string.
  char FCorto[19];
  std::string FLargo;
};

// An integer's decimal text, in a buffer of its own.
class TTextoEntero {
 public:
  // The longest 64-bit integer takes 20 characters, a sign and 19 digits, so to_chars cannot run
  // out of room and its error code needs no check.
  explicit TTextoEntero(std::int64_t n) : FFin(std::to_chars(FDigitos, FDigitos + sizeof FDigitos, n).ptr) {}
  std::string_view Vista() const { return {FDigitos, static_cast<std::size_t>(FFin - FDigitos)}; }

 private:
  char FDigitos[24];
  // Points into this object's own FDigitos, so a copied object would still point at the buffer of
  // the one it was copied from.
  char* FFin;
};

// The tree's object taking the same calls (texts as views).
class TArbolTexto {
 public:
  explicit TArbolTexto(JsonTreeObject& arbol) : FArbol(arbol) {}
  // The view is copied into a string here, so the caller's buffer need only last for this call.
  void Text(std::string_view clave, std::string_view valor) { FArbol.Text(clave, std::string(valor)); }
  void Value(std::string_view clave, std::int32_t numero) { FArbol.Value(clave, numero); }
  template <class F>
  void Objects(std::string_view clave, std::size_t cuantos, F&& escribir) {
    // Each nested object gets an adapter of its own, so the callback makes the same calls on an
    // element as on the outer object.
    FArbol.Objects(clave, cuantos, [&](JsonTreeObject& objeto, std::size_t i) {
      TArbolTexto texto(objeto);
      escribir(texto, i);
    });
  }

 private:
  // Not owned: the tree must outlive the adapter, and the finished object is taken from the tree
  // itself.
  JsonTreeObject& FArbol;
};

// The order of the calls is the order of the keys in the output. A key added here reaches both the
// tree and the written text, so Objeto may only be asked for Text, Value and Objects.
template <class Objeto>
void EscribirAccion(Objeto& j, const TAccion& accion, std::span<const TDocumentoAccion> documentos) {
  const TDatosAccion& d = accion.Datos();
  const TEventoAccion& e = accion.Evento();
  // The result is built straight in the caller's temporary, without a copy that would leave FFin
  // pointing elsewhere. That temporary lasts to the end of the full expression, which covers the
  // Text call using its view.
  const auto entero = [](std::int64_t n) { return TTextoEntero(n); };
  j.Text("accion_", entero(d.Accion).Vista());
  j.Text("canal_", accion.GetCanal().Datos().Codigo);
  j.Text("canal", accion.GetCanal().Datos().Descripcion);
  j.Text("estado_", accion.GetEstado().Datos().Codigo);
  j.Text("estado", accion.GetEstado().Datos().Descripcion);
  j.Text("empleado_origen_", accion.EmpleadoOrigen().GetCodigo());
  j.Text("empleado_destino_", accion.EmpleadoDestino().GetCodigo());
  // At most one party is written, in the order customer, prospect, supplier: with customer 120 and
  // prospect 7 only "cliente_" appears. With none of them, no party key is written.
  if (accion.Cliente().Numero() > 0) {
    j.Text("cliente_", entero(accion.Cliente().Numero()).Vista());
  } else if (accion.PosibleCliente().GetCodigo() > 0) {
    j.Text("posible_cliente_", entero(accion.PosibleCliente().GetCodigo()).Vista());
  } else if (accion.Proveedor().GetCodigo() > "0") {
    // Supplier codes are texts, so the test above compares characters: "" and "0" count as no
    // supplier, while "00012" is greater than "0" and passes.
    j.Text("proveedor_", accion.Proveedor().GetCodigo());
    j.Text("proveedor", accion.Proveedor().Construido() ? accion.GetProveedor().Datos().Nombre : std::string());
  }
  if (const std::optional<std::int32_t> padre = accion.NumeroAccionPadre()) j.Text("accion_padre_", entero(*padre).Vista());
  j.Text("accion_periodica_", entero(d.AccionPeriodica).Vista());
  j.Text("accion_periodica_resumen", d.AccionPeriodicaResumen);
  j.Text("asunto", d.Asunto);
  j.Text("descripcion", d.Descripcion);
  j.Text("resultado", d.Resultado);
  j.Text("observaciones", d.Observaciones);
  j.Text("fecha_alta", TTextoFecha(d.FechaAlta).Vista());
  j.Text("fecha_baja", TTextoFecha(d.FechaBaja).Vista());
  j.Text("fecha_prevista_ini", TTextoFecha(d.FechaPrevistaIni).Vista());
  j.Text("fecha_prevista_fin", TTextoFecha(d.FechaPrevistaFin).Vista());
  j.Text("duracion_resol", entero(d.DuracionResol).Vista());
  // A NUL unit becomes an empty text; any other is a view of one character over the field itself.
  // JSONToAccion maps the empty text back to NUL.
  j.Text("medida_resol", d.MedidaResol == '\0' ? std::string_view() : std::string_view(&d.MedidaResol, 1));
  j.Text("fecha_resol", TTextoFecha(d.FechaResol).Vista());
  j.Text("gce_id", e.EventId);
  j.Text("gce_sequence", entero(e.EventSequence).Vista());
  j.Text("gce_calendarid", e.EventCalendarId);
  j.Text("gce_recurringid", e.EventRecurringId);
  // A stored time that is no date reads as now, not validated.
  std::optional<TTextoFecha> hora;
  bool validado = d.Validado;
  // The conversion happens when the buffer is built, so a bad stamp raises inside emplace and
  // leaves the optional empty; the handler then fills it, and hora holds a text by the time it is
  // read.
  try {
    hora.emplace(e.TimeUpdate);
  } catch (const std::exception&) {
    hora.emplace(RelojActual().Now());
    validado = false;
  }
  j.Text("timeupdate", hora->Vista());
  j.Text("timeupdate_erp", hora->Vista());
  j.Text("validado", validado ? "S" : "N");

  // The element is taken as auto because its type depends on the target being written.
  j.Objects("documentos_asociados", documentos.size(), [&](auto& documento, std::size_t i) {
    const TDocumentoAccion& doc = documentos[i];
    documento.Text("accion_", entero(doc.Accion).Vista());
    documento.Text("tipo_", entero(doc.Tipo).Vista());
    documento.Text("serie_", entero(doc.Serie).Vista());
    documento.Text("numero_", entero(doc.Numero).Vista());
  });
  j.Value("subcuenta_", accion.Subcuenta().GetCodigo());
}

}  // namespace

Json AccionToJSON(const TAccion& accion, std::span<const TDocumentoAccion> documentos) {
  JsonTreeObject arbol;
  TArbolTexto j(arbol);
  EscribirAccion(j, accion, documentos);
  return std::move(arbol).Take();
}

Json AccionEscritaJSON(const TAccion& accion, std::span<const TDocumentoAccion> documentos) {
  std::string texto;
  EscribirAccionTexto(texto, accion, documentos);
  return PrewrittenJson(texto);
}

void EscribirAccionTexto(std::string& texto, const TAccion& accion, std::span<const TDocumentoAccion> documentos) {
  JsonObjectWriter j(texto);
  EscribirAccion(j, accion, documentos);
  j.Close();
}

// Fields are assigned as their keys are read, so a caller must not store the action after an
// exception. Some keys that EscribirAccion writes, such as "accion_", "proveedor_" and "validado",
// are not read here.
void JSONToAccion(const Json& json, TAccion& accion) {
  TDatosAccion& d = accion.Datos();
  d.Asunto = Requerida(json, "asunto");
  // A code stored without a look-up: one longer than its class's could not be stored.
  const auto codigo = [&](TObjetoGestion& objeto, std::string& destino, const char* clave) {
    std::string texto = Requerida(json, clave);
    // Checked before anything is cleared, so a refused code leaves the related object as it was.
    claves_json::ExigirCodigo(clave, texto, objeto.Identidad());
    // Clearing must precede the assignment: destino lies inside objeto, and data of the former
    // record must not remain beside the new code.
    objeto.Limpiar();
    destino = std::move(texto);
  };
  codigo(accion.GetCanal(), accion.GetCanal().Datos().Codigo, "canal_");
  codigo(accion.GetEstado(), accion.GetEstado().Datos().Codigo, "estado_");
  codigo(accion.GetEmpleadoOrigen(), accion.GetEmpleadoOrigen().DatosUsuario().Vendedor, "empleado_origen_");
  codigo(accion.GetEmpleadoDestino(), accion.GetEmpleadoDestino().DatosUsuario().Vendedor, "empleado_destino_");
  // A positive customer wins and the prospect is then not looked at. The sub-account is read only
  // under a customer, because it is stored together with that customer's number.
  if (const std::int32_t cliente = Positivo(json, "cliente_")) {
    accion.GetCliente().Limpiar();
    accion.GetCliente().Datos().Cliente = cliente;
    if (const std::int32_t subcuenta = Positivo(json, "subcuenta_")) {
      accion.GetSubcuenta().Limpiar();
      accion.GetSubcuenta().Datos().Numero = subcuenta;
      accion.GetSubcuenta().NumeroCliente() = cliente;
    }
  } else if (const std::int32_t posible = Positivo(json, "posible_cliente_")) {
    accion.GetPosibleCliente().Limpiar();
    accion.GetPosibleCliente().Datos().PosibleCliente = posible;
  }
  // A missing or zero parent leaves the present one in place; it does not remove it.
  if (const std::int32_t padre = Positivo(json, "accion_padre_")) accion.SetAccionPadre(padre);
  d.Descripcion = Requerida(json, "descripcion");
  d.Resultado = Requerida(json, "resultado");
  d.Observaciones = Requerida(json, "observaciones");
  // The five dates must be present and readable, so a client with no date sends one of 1900:
  // "01/01/1900 00:00:00" is stored as 0.
  d.FechaAlta = FechaCRM(Requerida(json, "fecha_alta"));
  d.FechaBaja = FechaCRM(Requerida(json, "fecha_baja"));
  d.FechaPrevistaIni = FechaCRM(Requerida(json, "fecha_prevista_ini"));
  d.FechaPrevistaFin = FechaCRM(Requerida(json, "fecha_prevista_fin"));
  d.FechaResol = FechaCRM(Requerida(json, "fecha_resol"));
  d.DuracionResol = claves_json::EnteroDe(json, "duracion_resol");
  const std::string medida = Requerida(json, "medida_resol");
  d.MedidaResol = medida.empty() ? '\0' : medida[0];  // NUL: stored as NULL
  TEventoAccion& e = accion.Evento();
  e.EventId = Requerida(json, "gce_id");
  e.EventSequence = claves_json::EnteroDe(json, "gce_sequence");
  e.EventCalendarId = Requerida(json, "gce_calendarid");
  e.EventRecurringId = Requerida(json, "gce_recurringid");
  // Checked against the server's clock, unlike the dates above; a stamp it refuses raises when the
  // other fields have already been changed.
  e.TimeUpdate = claves_json::MarcaTiempoDe(json, "timeupdate");
}
