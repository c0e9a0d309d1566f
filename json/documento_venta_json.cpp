/*
 * Moves a sales document between its object and JSON in both directions. When writing, the format
 * table walks the keys: columns come from the declaration, and the keys no column holds are routed
 * through ClavesAbiertas, with the lines handled apart, into either a tree or running text. When
 * reading, the header, lines, advances and signature are separate steps that the caller combines.
 * The header has to be read before the signature, because the signing contact is looked up among
 * the contacts of the document's customer. A save may lend the document a memo of reads, which the
 * header and line readers use in place of their own lookups.
 */
#include "json/documento_venta_json.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/iva.h"
#include "business/core/ficheros.h"
#include "business/catalogue/articulo_completo.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/serie.h"
#include "business/parties/forma_envio.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "business/ledger/anticipos.h"
#include "business/parties/subcuenta.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "json/cartera_json.h"
#include "json/claves_json.h"
#include "json/firma_json.h"
#include "json/json_valores.h"
#include "json/linea_venta_json.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/log.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/picture.h"
#include "platform/rtl/picture_writers.h"
#include "platform/rtl/text_helpers.h"

using Json = nlohmann::ordered_json;

namespace documento_venta_json {

namespace {

// The reference points into `json` and is valid only while that array stays in place. An empty
// array is accepted; a null or an object is refused like any other wrong type.
const Json& Arreglo(const Json& json, const char* clave) {
  const auto it = json.find(clave);
  if (it == json.end()) throw EClaveJSON("Falta la clave " + std::string(clave) + " en el JSON");
  if (!it->is_array()) throw EClaveJSON("Valor no válido para la clave " + std::string(clave));
  return *it;
}

}  // namespace

// Minutes are "nn" because "mm" already stands for the month in this format.
std::string Fecha(TDateTime fecha) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", fecha); }

std::string TieneFicheros(TDocumento& documento, TIBQuery& query, const char* texto) {
  try {
    TConjuntoFicherosDocumento* ficheros = documento.GetFicheros();
    if (ficheros == nullptr) return "N";
    // Loaded only when not loaded yet, so a collection already in memory costs no query.
    if (!ficheros->GetCargado()) ficheros->Cargar(query);
    return claves_json::SN(ficheros->GetCount() > 0);
  } catch (const std::exception& e) {
    EscribirLog(static_cast<int>(TNivelLog::Error), "-", "-",
                std::string("Error consultando ficheros del ") + texto + " " + e.what());
    return "N";
  }
}

namespace {

// The document's keys no column holds but its lines, `salida.propias` writing
// the kind's own.
TFormatoJSON::TEscribirEnSitio ClavesAbiertas(TAlbaranVenta& documento, TIBQuery& query,
                                              const TSalidaDocumento& salida) {
  // Document, query and `salida` are captured by reference, so the returned function must not
  // outlive them; both Escribir overloads use it only within their own call.
  return [&documento, &query, &salida](std::string_view clave, Json& j) {
    if (clave == "formaenvio_") {
      j["formaenvio_"] = documento.GetFormaEnvio().Datos().FormaEnvio;
    } else if (clave == "tiene_ficheros") {
      j["tiene_ficheros"] = TieneFicheros(documento, query, salida.texto);
    } else if (clave == "anticipos") {
      Json anticipos = Anticipos(documento, salida.subtipo);
      // With no advances the key is not created at all, rather than written as an empty array.
      if (!anticipos.empty()) j["anticipos"] = std::move(anticipos);
    } else if (clave == "subcuenta_") {
      const int numero = documento.GetSubcuenta().Datos().Numero;
      if (salida.subcuentaTexto)
        j["subcuenta_"] = std::to_string(numero);
      else
        j["subcuenta_"] = numero;
    } else if (clave == "firma") {
      EscribirFirma(documento, j, salida.deFirma);
    } else if (salida.propias) {
      // Reached only by keys not matched above, so a kind cannot replace the writing of a shared
      // key such as "firma" through `propias`.
      salida.propias(clave, j);
    } else {
      // A key listed in a format that nobody writes is a programming error, and it stops the
      // output instead of silently dropping the key.
      throw std::logic_error("clave de documento sin valor: " + std::string(clave));
    }
  };
}

// The line objects of a kind: "cantidad_aux" where the kind has it.
TFormatoJSON::TEscribirEnSitio CantidadAux(const TLineaAlmacen& linea, TCantidadAux aux) {
  // The key name is ignored, so this serves only "cantidad_aux". Any `aux` but Servida yields the
  // ordered quantity; for Ninguna the line table does not list the key.
  return [&linea, aux](std::string_view, Json& j) {
    const TDatosLineaAlmacen& d = linea.Datos();
    j["cantidad_aux"] = TextoDecimal(aux == TCantidadAux::Servida ? d.CantServida : d.CantPedida);
  };
}

// Declared ahead of its definition because the text writer needs the same line tables that Lineas
// uses further down.
const TFormatoJSON& FormatoLineas(TCantidadAux aux);

}  // namespace

Json Escribir(const TFormatoJSON& formato, TAlbaranVenta& documento, TIBQuery& query, const TSalidaDocumento& salida) {
  const TFormatoJSON::TEscribirEnSitio abiertas = ClavesAbiertas(documento, query, salida);
  return formato.DeObjeto(documento, [&](std::string_view clave, Json& j) {
    // The lines must be caught here: ClavesAbiertas does not know this key and would pass it to
    // `propias` or throw.
    if (clave == "lineas_documento")
      j["lineas_documento"] = Lineas(documento, salida.aux, salida.lineas);
    else
      abiertas(clave, j);
  });
}

void Escribir(const TFormatoJSON& formato, TAlbaranVenta& documento, TIBQuery& query, const TSalidaDocumento& salida,
              JsonObjectWriter& objeto) {
  const TFormatoJSON::TEscribirEnSitio abiertas = ClavesAbiertas(documento, query, salida);
  // Adapts the tree-style key writers to text output, so that both forms share one piece of code
  // for every key except the lines.
  const TFormatoJSON::TEscribirEnTexto enTexto = TFormatoJSON::EnTexto(abiertas);
  formato.Escribir(documento, objeto, [&](std::string_view clave, JsonObjectWriter& o) {
    if (clave != "lineas_documento") {
      enTexto(clave, o);
      return;
    }
    const TFormatoJSON& lineas = FormatoLineas(salida.aux);
    // Writes the line objects one after another into the output, without first gathering them in
    // an array as the tree form does.
    o.Objects(clave, static_cast<std::size_t>(documento.Lineas().GetCount()),
              [&](JsonObjectWriter& item, std::size_t i) {
                const TLineaAlmacen& linea = documento.Lineas().GetItem(static_cast<int>(i));
                EscribirLineaVenta(lineas, linea, item, CantidadAux(linea, salida.aux));
              });
  });
}

const std::vector<std::string_view>& ClavesCabeceraRequeridas() {
  static const std::vector<std::string_view> claves = {
      "cliente_",   "vendedor_", "serie_",   "formapago_", "formaenvio_", "almacen_",  "observaciones", "referencia",
      "fecha",      "imp_iva",   "imp_rec",  "por_dto",    "imp_dto",     "imp_tasas", "base",          "subtotal",
      "total"};
  return claves;
}

// Changes the format it is given and returns it for chaining, so it belongs in the building of a
// table, before the table is used to read.
TFormatoJSON& EntradaCabecera(TFormatoJSON& entrada) {
  return entrada.Requeridas(ClavesCabeceraRequeridas()).Convertir("fecha", [](const std::string& t) -> TValorCampo {
    return claves_json::FechaDocumento(t);
  });
}

const std::vector<std::string_view>& ClavesCabecera() {
  static const std::vector<std::string_view> claves = [] {
    // Starts from a copy of the required keys, so a key added there appears here too, ahead of the
    // optional ones.
    std::vector<std::string_view> c = ClavesCabeceraRequeridas();
    c.insert(c.end(), {"portes", "iva_portes", "rec_portes", "cod_iva_portes"});
    return c;
  }();
  return claves;
}

void LeerCabecera(const TFormatoJSON& entrada, const Json& json, TAlbaranVenta& documento, TIBQuery& query) {
  // Kept before AObjeto overwrites it: if the document had 3 and the JSON brings 0, the document
  // ends with 3 again.
  const std::int16_t formaPago = documento.GetFormaPago().Datos().FormaPago;
  entrada.AObjeto(json, documento);
  if (documento.GetFormaPago().Datos().FormaPago <= 0) documento.GetFormaPago().Datos().FormaPago = formaPago;
  std::string formaEnvio = claves_json::Requerida(json, "formaenvio_");
  // "5" becomes "05" before the code is checked; an empty or longer text goes to the check
  // unchanged.
  if (formaEnvio.size() == 1) formaEnvio = "0" + formaEnvio;
  claves_json::ExigirCodigo("formaenvio_", formaEnvio, TFormaEnvio::Declaracion().Identidad());
  documento.GetFormaEnvio().Datos().FormaEnvio = formaEnvio;
  // A save's customer and seller are read without what it never uses.
  if (TLecturasGuardado* lecturas = documento.Lecturas()) {
    // These loads come after AObjeto because it is what puts the customer and seller codes of the
    // JSON in the document.
    lecturas->Cliente(documento.GetCliente(), query);
    documento.GetVendedor().ConsultarParaDocumento(query);
  } else {
    documento.GetCliente().Consultar(query);
    documento.GetVendedor().Consultar(query);
  }
  if (json.contains("repartidor_")) documento.GetRepartidor().Consultar(query);
}

void LeerSubcuenta(const Json& json, TAlbaranVenta& documento) {
  // When the key has no text, the subaccount the document already has is kept.
  if (TextoClaveJSON(json, "subcuenta_"))
    documento.GetSubcuenta().Datos().Numero = claves_json::EnteroDe(json, "subcuenta_");
}

namespace {

// The line objects of a kind: the line's keys, its document's, then
// "cantidad_aux" where the kind has it.
const TFormatoJSON& FormatoLineas(TCantidadAux aux) {
  const auto formato = [](bool conAux) {
    std::vector<std::string_view> claves = ClavesLineaVenta();
    claves.insert(claves.end(), {"tipo_", "serie_", "documento_"});
    if (conAux) claves.push_back("cantidad_aux");
    return TFormatoJSON::De(TLineaAlmacen::Declaracion(), claves);
  };
  // Two tables are enough: Servida and Pedida list the same keys and differ only in the value
  // CantidadAux writes.
  static const TFormatoJSON conAux = formato(true);
  static const TFormatoJSON sinAux = formato(false);
  return aux == TCantidadAux::Ninguna ? sinAux : conAux;
}

}  // namespace

Json Lineas(const TAlbaranVenta& documento, TCantidadAux aux, TFormaJSON forma) {
  Json lineas = Json::array();
  lineas.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(documento.Lineas().GetCount()));
  const TFormatoJSON& formato = FormatoLineas(aux);
  for (int i = 0; i < documento.Lineas().GetCount(); ++i) {
    const TLineaAlmacen& linea = documento.Lineas().GetItem(i);
    lineas.push_back(LineaVentaToJSON(formato, linea, CantidadAux(linea, aux), forma));
  }
  return lineas;
}

void LeerLineas(const Json& json, TAlbaranVenta& documento, TIBQuery& query, TIBSQL& registro, Json* liberar) {
  const Json& lineas = Arreglo(json, "lineas_documento");
  Json* liberables = liberar != nullptr ? &liberar->at("lineas_documento") : nullptr;
  // Cleared only after the array has been found, so a missing or wrong "lineas_documento" leaves
  // the existing lines untouched. An empty array removes them all.
  documento.Lineas().Limpiar();
  documento.Lineas().Reservar(lineas.size());
  // What the lines read of their articles, read for all of them at the first:
  // in the save's memo lent to the document, else in one of the lines' own.
  std::optional<TLecturasGuardado> propia;
  TLecturasGuardado* articulos = documento.Lecturas();
  std::vector<TArticulo*> propios;  // the lines' own copies of their articles
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    const Json& j = lineas[i];
    auto linea = std::make_unique<TLineaAlmacen>();
    linea->SetSalidaAlmacen(&documento);
    if (articulos == nullptr) articulos = &propia.emplace();
    // The article codes of the whole array are gathered at the first line, before any line object
    // has been made null through `liberar`. With a lent memo that has already read its articles,
    // nothing is read here.
    if (!articulos->ArticulosLeidos())
      articulos->LeerArticulos(query, claves_json::CodigosDistintos(lineas, "articulo_"),
                               PerfilArticuloCompleto(std::as_const(*linea).GetArticulo()));
    JSONToLineaVenta(j, *linea, documento, query, registro, articulos);
    TLineaAlmacen& agregada = documento.Lineas().Agregar(std::move(linea));
    agregada.SetSalidaAlmacen(&documento);
    // Amounts are computed last, once the line is mapped, in the list and bound to the document.
    agregada.CalcularImportes();
    if (!agregada.ArticuloCompartido()) propios.push_back(&agregada.GetArticulo());
    // Only the element's content is released; the array keeps its size, so `lineas` and the index
    // stay valid for the next turn.
    if (liberables != nullptr) (*liberables)[i] = nullptr;
  }
  // The files are loaded once for all lines. With no lines and no lent memo the pointer is still
  // null and there is nothing to load.
  if (articulos != nullptr) articulos->CargarFicherosLineas(query, std::move(propios));
}

Json Anticipos(const TListaPropia<TVtoAnticipoCobro>& lista, const TDatosAnticipos& datos) {
  Json anticipos = Json::array();
  const std::string serie = std::to_string(datos.serie);
  const std::string numero = std::to_string(datos.numero);
  for (int i = 0; i < lista.GetCount(); ++i) {
    const TVtoAnticipoCobro& anticipo = lista.GetItem(i);
    // Gives one record per movement, not per advance: two advances with two and one movements give
    // up to three records.
    for (int m = 0; m < anticipo.Movimientos().GetCount(); ++m) {
      Json j = VencimientoToJSON(anticipo.Movimientos().GetItem(m));
      // Tested before the document's keys are added, since afterwards the object would never be
      // empty.
      if (j.empty()) continue;
      j["cliente_"] = std::to_string(datos.cliente);
      j["subtipo"] = datos.subtipo;
      j["tipo_doc"] = std::to_string(datos.tipo);
      j["serie_"] = serie;
      j["documento_"] = numero;
      // Series 3 and number 125 give "03/0000125", with the series filled to two digits and the
      // number to seven.
      j["factura"] = ZeroFill(serie, 2) + "/" + ZeroFill(numero, 7);
      anticipos.push_back(std::move(j));
    }
  }
  return anticipos;
}

Json Anticipos(const TAlbaranVenta& documento, const char* subtipo) {
  const TDatosAnticipos datos{documento.NumeroCliente(), subtipo, documento.Datos().Tipo,
                              documento.GetSerie().Datos().Serie, documento.Datos().Numero};
  Json anticipos = Anticipos(documento.Anticipos(), datos);
  // An order's uses are those of its own advances; a note's, advances of other
  // documents applied to it.
  if (documento.Datos().Tipo == TDocumentoAlmacenLinea::kTipoAlbaran)
    for (Json& j : Anticipos(documento.ReferenciasVto(), datos)) anticipos.push_back(std::move(j));
  return anticipos;
}

void LeerAnticipos(const Json& json, TAlbaranVenta& documento, TIBQuery& query) {
  const Json& anticipos = Arreglo(json, "anticipos");
  // As with the lines, the old advances go only after the array has been found, and an empty array
  // leaves none.
  documento.Anticipos().Limpiar();
  for (const Json& j : anticipos) {
    auto anticipo = std::make_unique<TVtoAnticipoCobro>();
    JSONToVtoAnticipoCobro(j, *anticipo, query);
    documento.Anticipos().Agregar(std::move(anticipo)).SetDocumento(&documento);
  }
}

void EscribirFirma(const TDocumento& documento, Json& json, const char* deTexto) {
  const std::string error = std::string("Error exportando imagen de firma ") + deTexto + " ";
  // Without a written picture the contact and the type are left out as well.
  if (!EscribirFirmaPNG(documento, json, error.c_str())) return;
  json["contacto_firma"] = std::to_string(documento.GetContacto().DatosContacto().NumeroCont);
  json["tipo_firma"] = ValorJSON(std::int64_t{1}, TTipoValorJSON::Entero);
}

void LeerFirma(const Json& json, TDocumento& documento, const TCliente& cliente, const TLecturaFirma& lectura) {
  std::optional<std::string> firma = TextoClaveJSON(json, "firma");
  // Without a signature the contact and the signing date are not read either, even when sent.
  if (!firma) return;
  // Line breaks wrapped into the Base64 text are removed before it is decoded.
  std::erase_if(*firma, [](char c) { return c == '\r' || c == '\n'; });
  try {
    const TPicture imagen = PictureFromStream(DecodeBase64(*firma));
    // An empty picture is turned into an exception so that it takes the same path as a decoding
    // failure: logged, and never set on the document.
    if (imagen.Empty()) throw EInvalidGraphic("formato de imagen desconocido");
    documento.SetFirma(imagen);
  } catch (const std::exception& e) {
    EscribirLog(static_cast<int>(TNivelLog::Correcto), "Sistema", "-",
                std::string("No se ha podido obtener la firma ") + lectura.deDocumento + " " + e.what());
    // Unless the caller demands the picture, reading goes on, and the contact and date below are
    // still taken.
    if (lectura.exigirImagen) throw;
  }
  if (TextoClaveJSON(json, "contacto_firma")) {
    const std::int32_t numero = claves_json::EnteroDe(json, "contacto_firma");
    if (numero > 0 || !lectura.soloContactoPositivo) documento.GetContacto().DatosContacto().NumeroCont = numero;
    // Only a number above 0 is looked up; 0 names no contact and needs none to exist.
    if (numero > 0) {
      bool existe = false;
      for (int i = 0; i < cliente.Contactos().GetCount() && !existe; ++i)
        existe = cliente.Contactos().GetItem(i).DatosContacto().NumeroCont == numero;
      if (!existe)
        throw std::runtime_error("El contacto " + std::to_string(numero) + " del cliente " +
                                 std::to_string(cliente.Datos().Cliente) + " que ha firmado " + lectura.firmado +
                                 " no existe en ERP.");
    }
  }
  if (const std::optional<std::string> fecha = TextoClaveJSON(json, "fecha_firma"))
    documento.SetFechaFirma(claves_json::FechaHora(*fecha));
}

void LeerFirma(const Json& json, TAlbaranVenta& documento, const char* texto, const char* deTexto) {
  // For "pedido" the refusal reads "que ha firmado el pedido no existe en ERP.". Both flags keep
  // their default of false, so an unreadable picture is only logged and a contact of 0 replaces
  // the one held.
  LeerFirma(json, documento, documento.GetCliente(), {deTexto, "el " + std::string(texto)});
}

}  // namespace documento_venta_json
