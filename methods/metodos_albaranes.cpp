// Sales delivery notes on the handheld clients: the days with notes, the notes of
// a day page by page (an invoiced one with its invoice's signature), the save of
// a note made on the device, and the notes behind the invoices a client collects.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "business/documents/documento_gemelo.h"
#include "business/documents/numeracion.h"
#include "business/documents/serie.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/parties/cliente.h"
#include "business/pricing/tarjeta_fidelizacion.h"
#include "json/albaran_json.h"
#include "json/claves_json.h"
#include "methods/albaranes_de_facturas.h"
#include "methods/documentos_dia.h"
#include "methods/exportacion.h"
#include "methods/guardado_venta.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ambito_punto_guardado.h"
#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"
#include "service/session_data.h"

namespace {

constexpr std::int32_t kTipoAlbaran = 10;
constexpr TPaginado kPaginaDocs{"NumDocs", 50};

void GetFechasAlbaranesVentaJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                                 TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada desde,
                                 TTextoPlano series, TTextoPlano almacenes) {
  const TFiltroDia filtro{cliIni, cliFin, std::move(rutas), std::move(vendedores), desde.valor, std::move(series),
                          std::move(almacenes)};
  FechasDia(c, lista, ConsultaDia(c, TLecturaDia::Fechas, kTipoAlbaran, "", filtro, TFechaDia::OFactura));
}

// The invoices of a day's invoiced notes, each with the signature and date it
// holds, from one statement for the whole call (the day's notes joined to their
// invoices, in the notes' order: TLecturaDia::Facturas), opened when a slice
// first holds an invoiced note and walked slice by slice, so that the call
// holds one slice's invoices. Each note refers to its own. A signature that
// cannot be read leaves that invoice's notes without one, with a level-0 line;
// a statement that fails leaves every invoiced note without one, a line per
// invoice and slice.
class TFacturasDia {
 public:
  TFacturasDia(TLlamada& c, std::function<TConsulta()> consulta) : c(c), FConsulta(std::move(consulta)) {}

  // The invoices of `albaranes`, a slice of the day's notes in their order; the
  // previous slice's are freed.
  void Tramo(const std::vector<std::unique_ptr<TAlbaranVenta>>& albaranes) {
    FFacturas.clear();
    std::set<TReferenciaFactura> claves;
    TReferenciaFactura ultima{0, 0};
    for (const auto& a : albaranes)
      if (a) {
        ultima = {a->GetSerie().Datos().Serie, a->Datos().Numero};
        if (a->Datos().Facturado) claves.emplace(a->Datos().SerieFac, a->Datos().NumeroFac);
      }
    if (claves.empty()) return;
    if (!FFilas && !FFallo) {
      try {
        FFilas = std::make_unique<TIBSQL>(c.ConsultaAux().Database(), c.ConsultaAux().Transaction());
        FConsulta().Ejecutar(*FFilas);
      } catch (const std::exception& e) {
        FFilas.reset();
        FFallo = e.what();
      }
    }
    if (FFallo) {
      for (const TReferenciaFactura& k : claves) Fallo(k, *FFallo);
      return;
    }
    std::map<TReferenciaFactura, TFacturaSalidaAlmacen*> porClave;
    std::set<TReferenciaFactura> fallidas;
    for (; !FFilas->Eof(); FFilas->Next()) {
      const TReferenciaFactura nota{FFilas->FieldByName("NOTA_SERIE").AsInteger(),
                                    FFilas->FieldByName("NOTA_NUMERO").AsInteger()};
      if (ultima < nota) break;
      const TReferenciaFactura k{FFilas->FieldByName("SERIE_").AsInteger(), FFilas->FieldByName("FACTURA_").AsInteger()};
      if (porClave.contains(k) || fallidas.contains(k)) continue;
      auto factura = std::make_unique<TFacturaSalidaAlmacen>();
      factura->GetSerie().Datos().Serie = k.first;
      factura->Datos().Numero = k.second;
      try {
        factura->LeerFirma(*FFilas, "FV_FIRMA", "FV_FECHAFIRMA");
      } catch (const std::exception& e) {
        Fallo(k, e.what());
        fallidas.insert(k);
        continue;
      }
      porClave[k] = factura.get();
      FFacturas.push_back(std::move(factura));
    }
    for (const auto& a : albaranes) {
      if (!a || !a->Datos().Facturado) continue;
      const auto it = porClave.find({a->Datos().SerieFac, a->Datos().NumeroFac});
      if (it != porClave.end()) a->SetFactura(it->second);
    }
  }

 private:
  void Fallo(const TReferenciaFactura& k, const std::string& mensaje) const {
    c.Log(TNivelLog::Error, "Error cargando firma de factura " + std::to_string(k.first) + "/" +
                                std::to_string(k.second) + ": " + mensaje);
  }

  TLlamada& c;
  std::function<TConsulta()> FConsulta;
  std::unique_ptr<TIBSQL> FFilas;
  std::optional<std::string> FFallo;
  std::vector<std::unique_ptr<TFacturaSalidaAlmacen>> FFacturas;  // the slice's notes name them
};

void GetAlbaranesVentaJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                           TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada dia, TTextoPlano series,
                           TTextoPlano almacenes, std::int32_t iteracion) {
  if (iteracion < 0) return;  // before the first page: nothing, as past the last
  std::int32_t tamano = c.TamanoPagina(kPaginaDocs);
  if (tamano < 1) tamano = kPaginaDocs.defecto;
  const TPagina pagina(tamano, iteracion);
  const TFiltroDia filtro{cliIni, cliFin, std::move(rutas), std::move(vendedores), dia.valor, std::move(series),
                          std::move(almacenes)};
  // In the key's order (ConsultaDia): by series and number.
  const TConsulta consulta =
      ConsultaDia(c, TLecturaDia::Documentos, kTipoAlbaran, "", filtro, TFechaDia::Propia, &pagina);
  TFacturasDia facturas(c, [&] {
    return ConsultaDia(c, TLecturaDia::Facturas, kTipoAlbaran, "", filtro, TFechaDia::Propia, &pagina);
  });
  DocumentosEscritosEnLista<TAlbaranVenta>(
      c.Consulta(), lista, consulta,
      [&](TAlbaranVenta& albaran, JsonObjectWriter& objeto) { EscribirAlbaran(albaran, c.ConsultaAux(), objeto); },
      kDocumentosPorTramo,
      [&](std::vector<std::unique_ptr<TAlbaranVenta>>& albaranes) { facturas.Tramo(albaranes); });
  if (!lista.empty())
    c.Log(TNivelLog::Correcto,
          "Exportados albaranes " + pagina.Rango(lista.size()) + " del día " + DateToStr(dia.valor));
}

const TTextosGuardado kTextosAlbaran{"No se puede importar el albarán. ", "Albarán no guardado: ",
                                     "Albarán del cliente ", "Guardado nuevo albaran del cliente ",
                                     "Albarán duplicado con número ", ""};

// Numbers (the client's own number when `propio`, registered on the series; else
// the series') and inserts the note in a savepoint. A number the key refuses is
// answered by the stored note when it is the same one, else with the
// occupied-number text; either way nothing of this save stays.
bool InsertarAlbaran(TLlamada& c, TNumeroGuardado& numero, TAlbaranVenta& albaran, std::optional<std::int32_t> propio) {
  albaran.Datos().Numero = 0;
  {
    TAmbitoPuntoGuardado punto(c.Transaccion());
    try {
      if (propio) {
        albaran.Datos().Numero = *propio;
        RegistrarNumeroPropio(albaran.GetSerie(), TClaseNumeracion::AlbaranVenta, *propio, c.Sentencia());
      }
      albaran.Datos().TfideNumero = albaran.GetCliente().GetTarjeta().Datos().Numero;
      albaran.Insertar(c.Sentencia());
      punto.Liberar();
      return true;
    } catch (const EIBError& e) {
      if (!EsClaveDuplicada(e, "PK_SALALM")) throw;
    }
  }
  const std::string clave =
      std::to_string(albaran.GetSerie().Datos().Serie) + "/" + std::to_string(albaran.Datos().Numero);
  if (!DocumentosGemelos(c.Consulta(), albaran, albaran.Datos().Numero).empty()) {
    numero.valor = albaran.Datos().Numero;
    c.Log(TNivelLog::Sincronizacion,
          "Albarán ya existente con número " + clave + ". Se marcará como exportado en Tavenor.");
    return false;
  }
  const std::string texto = "El albarán " + clave +
                            " no se puede guardar en Holvane ERP porque el número de documento ya está ocupado. "
                            "Revise y cambie el número de documento y vuelva a exportarlo.";
  c.SetError(texto);
  c.Log(TNivelLog::Excepcion, texto);
  return false;
}

void SaveAlbaranJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto) {
  const bool definitiva = claves_json::Booleano(claves_json::Requerida(*objeto, "serie_definitiva"));
  const std::optional<std::int32_t> propio =
      definitiva ? std::optional(claves_json::NumeroDocumentoDe(*objeto, "documento_")) : std::nullopt;
  const bool validar = claves_json::Booleano(claves_json::Requerida(*objeto, "validar_albaranes"));
  GuardarDocumentoVenta(c, numero, std::make_shared<TAlbaranVenta>(), *objeto,
                        {.textos = kTextosAlbaran,
                         .rellenar =
                             [&](TAlbaranVenta& d) {
                               JSONToAlbaran(*objeto, d, c.Consulta(), c.SentenciaAux(), objeto.Consumible());
                             },
                         .buscaCopia = !definitiva,
                         .insertar = [&](TAlbaranVenta& d) { return InsertarAlbaran(c, numero, d, propio); },
                         .seguimiento =
                             [&](TAlbaranVenta& d) {
                               if (validar) d.ActualizarStock(c.Sentencia());
                             }});
}

// The delivery notes behind the invoices of `facturas`, one object per invoiced
// row ({} for a row that is no delivery note, or one that does not load).
void GetDocumentosVentaDeCobrosJSON(TLlamada& c, TListaJSON& lista, TTextoPlano facturas) {
  AlbaranesDeFacturas(c, lista, ClavesDeFacturas(facturas.texto));
  if (!lista.empty())
    c.Log(TNivelLog::Correcto,
          "Exportados " + std::to_string(lista.size()) + " documentos por número de factura ");
}

}  // namespace

void RegistrarMetodosAlbaranes(TRegistroMetodos& r) {
  r.Registrar<GetFechasAlbaranesVentaJSON>(
      "GetFechasAlbaranesVentaJSON",
      {"cli_ini", "cli_fin", "rutas", "vendedores", "fecha_desde", "series", "almacenes"},
      {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
       .errorLog = "Error exportando fechas de albaranes de venta: "});
  r.Registrar<GetAlbaranesVentaJSON>(
      "GetAlbaranesVentaJSON",
      {"cli_ini", "cli_fin", "rutas", "vendedores", "docs_del_dia", "series", "almacenes", "iIteracion"},
      {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
       .errorLog = "Error exportando albaranes de venta: "});
  r.Registrar<SaveAlbaranJSON>("SaveAlbaranJSON", {"JSONAlbaran"},
                               {.acceso = TAcceso::Escritura, .configAlmacen = true, .errorVar = true,
                                .errorLog = "Error guardando albarán: ",
                                .errorSinMensaje = "Error no capturado guardando albarán"});
  r.Registrar<GetDocumentosVentaDeCobrosJSON>("GetDocumentosVentaDeCobrosJSON", {"facturas"},
                                              {.acceso = TAcceso::Lectura, .transaccionAux = true,
                                               .errorLog = "Error exportando documentos de venta para cobros: "});
}
