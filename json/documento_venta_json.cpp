#include "json/documento_venta_json.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/iva.h"
#include "business/core/ficheros.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/serie.h"
#include "business/parties/forma_envio.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "business/ledger/anticipos.h"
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

const Json& Arreglo(const Json& json, const char* clave) {
  const auto it = json.find(clave);
  if (it == json.end()) throw EClaveJSON("Falta la clave " + std::string(clave) + " en el JSON");
  if (!it->is_array()) throw EClaveJSON("Valor no válido para la clave " + std::string(clave));
  return *it;
}

}  // namespace

std::string Fecha(TDateTime fecha) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", fecha); }

void EscribirClaves(Json& json, const TAlbaranVenta& documento, std::initializer_list<const char*> claves) {
  const TDatosAlbaranVenta& d = documento.Datos();
  for (const std::string_view clave : claves) {
    Json valor;
    if (clave == "tipo_") valor = std::to_string(d.Tipo);
    else if (clave == "documento_") valor = std::to_string(d.Numero);
    else if (clave == "cliente_") valor = std::to_string(documento.NumeroCliente());
    else if (clave == "vendedor_") valor = documento.GetVendedor().DatosUsuario().Vendedor;
    else if (clave == "repartidor_") valor = documento.GetRepartidor().DatosUsuario().Vendedor;
    else if (clave == "formapago_") valor = std::to_string(static_cast<std::uint16_t>(documento.GetFormaPago().Datos().FormaPago));
    else if (clave == "formaenvio_") valor = documento.GetFormaEnvio().Datos().FormaEnvio;
    else if (clave == "almacen_") valor = documento.GetAlmacen().Datos().Almacen;
    else if (clave == "serie_") valor = std::to_string(documento.GetSerie().Datos().Serie);
    else if (clave == "fecha") valor = Fecha(d.Fecha);
    else if (clave == "referencia") valor = d.Referencia;
    else if (clave == "observaciones") valor = d.Observaciones;
    else if (clave == "imp_iva") valor = TextoDecimal(d.TotalIva);
    else if (clave == "imp_rec") valor = TextoDecimal(d.TotalRecargo);
    else if (clave == "por_dto") valor = TextoDecimal(d.PorDto);
    else if (clave == "imp_dto") valor = TextoDecimal(d.ImporteDto);
    else if (clave == "imp_tasas") valor = TextoDecimal(d.TotalTasas);
    else if (clave == "base") valor = TextoDecimal(d.TotalBase);
    else if (clave == "subtotal") valor = TextoDecimal(d.Subtotal);
    else if (clave == "total") valor = TextoDecimal(d.ImporteTotal);
    else if (clave == "facturado") valor = claves_json::SN(d.Facturado);
    else if (clave == "cobrado") valor = claves_json::SN(d.Cobrado);
    else if (clave == "serie_fac") valor = std::to_string(d.SerieFac);
    else if (clave == "documento_fac") valor = std::to_string(d.NumeroFac);
    else if (clave == "fecha_fac") valor = Fecha(d.FechaFac);
    else if (clave == "anticipo") valor = TextoDecimal(d.AnticipoTotal);
    else throw std::logic_error("clave de documento desconocida: " + std::string(clave));
    json[std::string(clave)] = std::move(valor);
  }
}

void EscribirImportes(Json& json, const TAlbaranVenta& documento) {
  EscribirClaves(json, documento, {"imp_iva", "imp_rec", "por_dto", "imp_dto", "imp_tasas", "base", "subtotal", "total"});
}

std::string TieneFicheros(TDocumento& documento, TIBQuery& query, const char* texto) {
  try {
    TConjuntoFicherosDocumento* ficheros = documento.GetFicheros();
    if (ficheros == nullptr) return "N";
    if (!ficheros->GetCargado()) ficheros->Cargar(query);
    return claves_json::SN(ficheros->GetCount() > 0);
  } catch (const std::exception& e) {
    EscribirLog(static_cast<int>(TNivelLog::Error), "-", "-",
                std::string("Error consultando ficheros del ") + texto + " " + e.what());
    return "N";
  }
}

void LeerCabecera(const Json& json, TAlbaranVenta& documento, TIBQuery& query) {
  using claves_json::Decimal;
  using claves_json::Requerida;
  TDatosAlbaranVenta& d = documento.Datos();
  documento.NumeroCliente() = StrToInt(Requerida(json, "cliente_"));
  documento.GetCliente().Consultar(query);
  documento.GetVendedor().DatosUsuario().Vendedor = Requerida(json, "vendedor_");
  documento.GetVendedor().Consultar(query);
  documento.GetSerie().Datos().Serie = StrToInt(Requerida(json, "serie_"));
  const std::int32_t formaPago = StrToInt(Requerida(json, "formapago_"));
  if (formaPago > 0) documento.GetFormaPago().Datos().FormaPago = static_cast<std::int16_t>(formaPago);
  std::string formaEnvio = Requerida(json, "formaenvio_");
  if (formaEnvio.size() == 1) formaEnvio = "0" + formaEnvio;
  documento.GetFormaEnvio().Datos().FormaEnvio = formaEnvio;
  documento.GetAlmacen().Datos().Almacen = Requerida(json, "almacen_");
  d.Observaciones = Requerida(json, "observaciones");
  d.Referencia = Requerida(json, "referencia");
  d.Fecha = claves_json::FechaHora(Requerida(json, "fecha"));

  d.TotalIva = Decimal(Requerida(json, "imp_iva"));
  d.TotalRecargo = Decimal(Requerida(json, "imp_rec"));
  d.PorDto = Decimal(Requerida(json, "por_dto"));
  d.ImporteDto = Decimal(Requerida(json, "imp_dto"));
  d.TotalTasas = Decimal(Requerida(json, "imp_tasas"));
  d.TotalBase = Decimal(Requerida(json, "base"));
  d.Subtotal = Decimal(Requerida(json, "subtotal"));
  d.ImporteTotal = Decimal(Requerida(json, "total"));
  if (const std::optional<std::string> v = TextoClaveJSON(json, "portes")) d.Portes = Decimal(*v);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "iva_portes")) d.IvaPortes = Decimal(*v);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "rec_portes")) d.RecPortes = Decimal(*v);
  if (const std::optional<std::string> v = TextoClaveJSON(json, "cod_iva_portes"))
    documento.GetIvaPortes().Datos().Iva = StrToInt(*v);
}

void LeerRepartidor(const Json& json, TAlbaranVenta& documento, TIBQuery& query) {
  if (const std::optional<std::string> repartidor = TextoClaveJSON(json, "repartidor_")) {
    documento.GetRepartidor().DatosUsuario().Vendedor = *repartidor;
    documento.GetRepartidor().Consultar(query);
  }
}

Json Lineas(const TAlbaranVenta& documento, TCantidadAux aux) {
  Json lineas = Json::array();
  const std::string tipo = std::to_string(documento.Datos().Tipo);
  const std::string serie = std::to_string(documento.GetSerie().Datos().Serie);
  const std::string numero = std::to_string(documento.Datos().Numero);
  for (int i = 0; i < documento.Lineas().GetCount(); ++i) {
    const TLineaAlmacen& linea = documento.Lineas().GetItem(i);
    Json j = LineaVentaToJSON(linea);
    j["tipo_"] = tipo;
    j["serie_"] = serie;
    j["documento_"] = numero;
    if (aux != TCantidadAux::Ninguna)
      j["cantidad_aux"] =
          TextoDecimal(aux == TCantidadAux::Servida ? linea.Datos().CantServida : linea.Datos().CantPedida);
    lineas.push_back(std::move(j));
  }
  return lineas;
}

void LeerLineas(const Json& json, TAlbaranVenta& documento, TIBQuery& query, TIBSQL& registro) {
  const Json& lineas = Arreglo(json, "lineas_documento");
  documento.Lineas().Limpiar();
  for (const Json& j : lineas) {
    auto linea = std::make_unique<TLineaAlmacen>();
    linea->SetSalidaAlmacen(&documento);
    JSONToLineaVenta(j, *linea, documento, query, registro);
    TLineaAlmacen& agregada = documento.Lineas().Agregar(std::move(linea));
    agregada.SetSalidaAlmacen(&documento);
    agregada.CalcularImportes();
  }
}

Json Anticipos(TListaPropia<TVtoAnticipoCobro>& lista, const TDatosAnticipos& datos, TIBQuery& query) {
  Json anticipos = Json::array();
  const std::string serie = std::to_string(datos.serie);
  const std::string numero = std::to_string(datos.numero);
  for (int i = 0; i < lista.GetCount(); ++i) {
    TVtoAnticipoCobro& anticipo = lista.GetItem(i);
    anticipo.CargarMovimientos(query);
    for (int m = 0; m < anticipo.Movimientos().GetCount(); ++m) {
      Json j = VencimientoToJSON(anticipo.Movimientos().GetItem(m));
      if (j.empty()) continue;
      j["cliente_"] = std::to_string(datos.cliente);
      j["subtipo"] = datos.subtipo;
      j["tipo_doc"] = std::to_string(datos.tipo);
      j["serie_"] = serie;
      j["documento_"] = numero;
      j["factura"] = ZeroFill(serie, 2) + "/" + ZeroFill(numero, 7);
      anticipos.push_back(std::move(j));
    }
  }
  return anticipos;
}

Json Anticipos(TAlbaranVenta& documento, TIBQuery& query, const char* subtipo) {
  return Anticipos(documento.Anticipos(),
                   {documento.NumeroCliente(), subtipo, documento.Datos().Tipo, documento.GetSerie().Datos().Serie,
                    documento.Datos().Numero},
                   query);
}

void LeerAnticipos(const Json& json, TAlbaranVenta& documento) {
  const Json& anticipos = Arreglo(json, "anticipos");
  documento.Anticipos().Limpiar();
  for (const Json& j : anticipos) {
    auto anticipo = std::make_unique<TVtoAnticipoCobro>();
    JSONToVtoAnticipoCobro(j, *anticipo);
    documento.Anticipos().Agregar(std::move(anticipo)).SetDocumento(&documento);
  }
}

void EscribirFirma(const TDocumento& documento, Json& json, const char* texto) {
  const std::string error = std::string("Error exportando imagen de firma de ") + texto + " ";
  if (!EscribirFirmaPNG(documento, json, error.c_str())) return;
  json["contacto_firma"] = std::to_string(documento.GetContacto().DatosContacto().NumeroCont);
  json["tipo_firma"] = 1;
}

void LeerFirma(const Json& json, TDocumento& documento, const TCliente& cliente, const TTextosFirma& textos) {
  std::optional<std::string> firma = TextoClaveJSON(json, "firma");
  if (!firma) return;
  std::erase_if(*firma, [](char c) { return c == '\r' || c == '\n'; });
  try {
    const TPicture imagen = PictureFromStream(DecodeBase64(*firma));
    if (imagen.Empty()) throw EInvalidGraphic("formato de imagen desconocido");
    documento.SetFirma(imagen);
  } catch (const std::exception& e) {
    EscribirLog(static_cast<int>(TNivelLog::Correcto), "Sistema", "-",
                std::string("No se ha podido obtener la firma ") + textos.deDocumento + " " + e.what());
  }
  if (const std::optional<std::string> contacto = TextoClaveJSON(json, "contacto_firma")) {
    const std::int32_t numero = StrToInt(*contacto);
    documento.GetContacto().DatosContacto().NumeroCont = numero;
    if (numero > 0) {
      bool existe = false;
      for (int i = 0; i < cliente.Contactos().GetCount() && !existe; ++i)
        existe = cliente.Contactos().GetItem(i).DatosContacto().NumeroCont == numero;
      if (!existe)
        throw std::runtime_error("El contacto " + std::to_string(numero) + " del cliente " +
                                 std::to_string(cliente.Datos().Cliente) + " que ha firmado " + textos.firmado +
                                 " no existe en ERP.");
    }
  }
  if (const std::optional<std::string> fecha = TextoClaveJSON(json, "fecha_firma"))
    documento.SetFechaFirma(claves_json::FechaHora(*fecha));
}

void LeerFirma(const Json& json, TAlbaranVenta& documento, const char* texto) {
  LeerFirma(json, documento, documento.GetCliente(), {"del documento", "el " + std::string(texto)});
}

}  // namespace documento_venta_json
