// The signature a handheld client takes for a document already stored (a quote,
// an order, a delivery note or a repair order). The document's row is locked and
// the document loaded inside the call's transaction, so an edit the ERP commits
// meanwhile is either seen or waits for nothing and fails the save; a document
// the ERP has moved on is refused before anything is written; otherwise the
// signature goes into the loaded document, which writes its signature columns
// alone (picture, date, signing contact and the synchronisation mark): its
// lines, advances and other rows stay as stored.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/documents/serie.h"
#include "business/production/orden_reparacion.h"
#include "json/claves_json.h"
#include "json/firma_documento_json.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/number_text.h"
#include "service/session_data.h"

namespace {

using Json = nlohmann::ordered_json;

// "tipo_firma" that replaces a signature the document already holds.
constexpr std::int32_t kSustituirFirma = 3;

struct TPeticionFirma {
  explicit TPeticionFirma(const Json& json)
      : tipo(StrToInt(claves_json::Requerida(json, "tipo_"))),
        serie(StrToInt(claves_json::Requerida(json, "serie_"))),
        numero(StrToInt(claves_json::Requerida(json, "documento_"))),
        tipoFirma(StrToInt(claves_json::Requerida(json, "tipo_firma"))) {}
  std::string Ref() const { return std::to_string(serie) + "/" + std::to_string(numero); }
  bool Sustituye() const { return tipoFirma == kSustituirFirma; }
  std::int32_t tipo, serie, numero, tipoFirma;
};

bool Firmado(const TDocumento& d) { return d.GetFirma() != nullptr && !d.GetFirma()->Empty(); }

// What differs between the kinds: why the loaded document takes no signature
// (empty when it does), the mapper, and the success line.
struct TClaseFirma {
  std::function<std::string()> rechazo;
  std::function<void()> tomarFirma;
  std::string almacenada;
};

// Lock and load, refuse, map, write the signature; the frame commits. A
// document not stored and a refusal answer -1 with their text and write nothing.
void Firmar(TLlamada& c, TNumeroGuardado& resultado, const TPeticionFirma& p, TDocumento& documento,
            const TClaseFirma& clase) {
  documento.GetSerie().Datos().Serie = p.serie;
  documento.Datos().Numero = p.numero;
  const auto rehusar = [&c](const std::string& texto) {
    c.SetError(texto);
    c.Log(TNivelLog::Excepcion, texto);
  };
  if (documento.Bloquear(c.Consulta()) == 0)
    return rehusar("Error guardando firma: El documento tipo " + std::to_string(p.tipo) + " con número " + p.Ref() +
                   " no existe");
  documento.ExigirLecturaCompleta();
  if (const std::string rechazo = clase.rechazo(); !rechazo.empty()) return rehusar(rechazo);
  clase.tomarFirma();
  documento.ModificarParcial(c.Sentencia(), TEscrituraParcial::Firma);
  resultado.valor = 1;
  c.TrasConfirmar([&c, linea = clase.almacenada] { c.Log(TNivelLog::Correcto, linea); });
}

void FirmarVenta(TLlamada& c, TNumeroGuardado& resultado, const Json& json, const TPeticionFirma& p,
                 TAlbaranVenta& documento, const char* palabra) {
  const std::string nombre = std::string("El ") + palabra + " número " + p.Ref();
  const auto rechazo = [&]() -> std::string {
    const std::string cierre = " en ERP, la firma no fue actualizada.";
    if (documento.Datos().Facturado) return nombre + " ya ha sido facturado" + cierre;
    if (p.tipo == 8 && documento.CalcularPedido() != 0) return nombre + " ha sido pedido total o parcialmente" + cierre;
    if (p.tipo == 9 && documento.CalcularServido() != 0) return nombre + " ha sido servido total o parcialmente" + cierre;
    if (Firmado(documento) && !p.Sustituye()) return nombre + " ya se ha firmado" + cierre;
    return {};
  };
  Firmar(c, resultado, p, documento,
         {rechazo, [&] { JSONToFirmaDocumento(json, documento); },
          std::string("Almacenada firma del ") + palabra + " número " + p.Ref()});
}

void FirmarOrden(TLlamada& c, TNumeroGuardado& resultado, const Json& json, const TPeticionFirma& p) {
  TOrdenReparacion orden;
  const std::string nombre = "La orden de reparación número " + p.Ref();
  const auto rechazo = [&]() -> std::string {
    const std::string cierre = " en ERP, la firma no fue actualizada.";
    if (orden.Datos().Facturado) return nombre + " ya ha sido facturado" + cierre;
    if (Firmado(orden) && !p.Sustituye()) return nombre + " ya se ha firmado" + cierre;
    return {};
  };
  Firmar(c, resultado, p, orden,
         {rechazo, [&] { JSONToFirmaOrden(json, orden); }, "Almacenada firma de la orden de reparación número " + p.Ref()});
}

void SaveFirmaJSON(TLlamada& c, TNumeroGuardado& resultado, TObjetoEntrada json) {
  const TPeticionFirma p(*json);
  switch (p.tipo) {
    case 8: {
      TPresupuesto presupuesto;
      return FirmarVenta(c, resultado, *json, p, presupuesto, "presupuesto");
    }
    case 9: {
      TPedidoCliente pedido;
      return FirmarVenta(c, resultado, *json, p, pedido, "pedido");
    }
    case 10: {
      TAlbaranVenta albaran;
      albaran.SetTipoAlbaran();
      return FirmarVenta(c, resultado, *json, p, albaran, "albarán");
    }
    case TOrdenReparacion::kTipoDocumento: return FirmarOrden(c, resultado, *json, p);
    default: throw std::runtime_error("El tipo de documento de la firma no es correcto");
  }
}

}  // namespace

void RegistrarMetodosFirmas(TRegistroMetodos& r) {
  r.Registrar<SaveFirmaJSON>("SaveFirmaJSON", {"JSONDocumento"},
                             {.acceso = TAcceso::Escritura, .errorVar = true, .errorLog = "Error guardando firma: "});
}
