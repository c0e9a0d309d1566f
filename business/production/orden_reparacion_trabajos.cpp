// The jobs of a repair order: one ORDEN_TRABAJO row each (declared once below),
// and the rows hanging on them, which are the jobs' own to write and load.
#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/core/pagina_claves.h"
#include "business/core/ficheros.h"
#include "business/documents/pagina_venta.h"
#include "business/documents/renumeracion_almacen.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/production/filas_linea_produccion.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "business/production/orden_reparacion.h"
#include "business/production/trabajo_reparacion.h"

namespace {

using J = TTrabajoReparacion;
using DJ = TDatosTrabajoReparacion;
using T = TTipoColumna;
using V = TTipoValorJSON;

// The job as a row of its order; NUMLIN, its position, is bound by the order.
const TRegistro<J>& DeclaracionFila() {
  static const auto d = TRegistro<J>({.nombre = "Trabajo de la orden"}, "ORDEN_TRABAJO")
                            .Calculada("TIPO_", T::Entero, [](const J& j) { return j.GetOrden()->ClaveTipo(); })
                            .Json("tipo_", V::EnteroTexto)
                            .Calculada("SERIE_", T::Entero, [](const J& j) { return j.GetOrden()->ClaveSerie(); })
                            .Json("serie_", V::EnteroTexto)
                            .Calculada("NUMERO_", T::Entero, [](const J& j) { return j.GetOrden()->ClaveNumero(); })
                            .Json("documento_", V::EnteroTexto)
                            .Entero("TRABAJO_", &DJ::Trabajo).Json("trabajo_", V::EnteroTexto)
                            .Doble("COSTETOTAL", &DJ::CosteTotal).Json("coste", V::Decimal)
                            .Doble("VENTATOTAL", &DJ::VentaTotal).Json("venta", V::Decimal)
                            .Texto("OBSERVACIONES", &DJ::Observaciones).Json("observaciones", V::Texto)
                            .Texto("CONCEPTO_FACTURA", &DJ::ConceptoFactura).Json("concepto_factura", V::Texto)
                            .Texto("COMENTARIO_FACTURA", &DJ::ComentarioFactura).Json("comentario_factura", V::Texto)
                            .Texto("TEXTOAMP_FACTURA", &DJ::TextoAmpFactura).Json("texto_ampliado_factura", V::Texto);
  return d;
}

// The jobs with their catalogue row joined from the left: a job whose catalogue
// row is gone keeps its code. Ordered by NUMLIN as a number, rows without one last.
constexpr const char* kSelectTrabajos =
    "SELECT TOR.*, T.DESCRIPCION, T.ARTICULO_, T.ACTIVO\n"
    "FROM ORDEN_TRABAJO TOR LEFT JOIN TRABAJO_REPARACION T ON TOR.TRABAJO_=T.TRABAJO_\n";

const std::string& SqlInsertarFila() {
  static const std::string texto = DeclaracionFila().TextoInsertar(kVariantePrincipal, {"NUMLIN"});
  return texto;
}

// The tables of the rows hanging on an order's jobs, children first, each as its
// row's declaration names it.
std::vector<std::string> TablasDeTrabajos() {
  const int trabajo = static_cast<int>(TFilaMateriaPrima::Trabajo);
  const int coste = static_cast<int>(TTablaCoste::Trabajo);
  return {TValorLinea::Declaracion().Tabla(static_cast<int>(TTablaValoresLinea::Salida)),
          TLineaMateriaPrima::Declaracion().Tabla(trabajo),
          TLineaManoObra::Declaracion().Tabla(coste),
          TLineaMaquinaria::Declaracion().Tabla(coste),
          TLineaOtros::Declaracion().Tabla(coste),
          DeclaracionFila().Tabla()};
}

void EnlazarClave(TIBCustomStatement& s, const TOrdenReparacion& orden) {
  s.ParamByName("TIPO_").SetAsInteger(orden.ClaveTipo());
  s.ParamByName("SERIE_").SetAsInteger(orden.ClaveSerie());
  s.ParamByName("NUMERO_").SetAsInteger(orden.ClaveNumero());
}

}  // namespace

const TRegistro<TTrabajoReparacion>& TTrabajoReparacion::DeclaracionEnOrden() { return DeclaracionFila(); }

int TOrdenReparacion::CargarTrabajos(TIBQuery& query) {
  LimpiarTrabajos();
  query.Close();
  query.SQL().SetText(std::string(kSelectTrabajos) +
                      "WHERE TOR.TIPO_=:TIPO_ AND TOR.SERIE_=:SERIE_ AND TOR.NUMERO_=:NUMERO_\n"
                      "ORDER BY TOR.NUMLIN NULLS LAST, TOR.RDB$DB_KEY");
  EnlazarClave(query, *this);
  query.Open();
  for (; !query.Eof(); query.Next()) LeerTrabajo(query);
  query.Close();
  for (const auto& trabajo : Trabajos()) {
    trabajo->CargarLineasMateriaPrima(query);
    trabajo->CargarLineasManoObra(query);
    trabajo->CargarLineasMaquinaria(query);
    trabajo->CargarLineasOtros(query);
  }
  CompletarTrabajos(query);
  return Trabajos().GetCount();
}

void TOrdenReparacion::CargarTrabajosPagina(TIBQuery& query, const std::vector<TOrdenReparacion*>& ordenes,
                                            const std::vector<std::vector<TValorSQL>>& claves, TPaginaVenta& pagina) {
  for (TOrdenReparacion* orden : ordenes) orden->LimpiarTrabajos();
  const TPaginaClaves trabajos({"TOR.TIPO_", "TOR.SERIE_", "TOR.NUMERO_"}, claves);
  for (const TConsulta& consulta :
       trabajos.Consultas(kSelectTrabajos, "WHERE",
                          "ORDER BY TOR.TIPO_, TOR.SERIE_, TOR.NUMERO_, TOR.NUMLIN NULLS LAST, TOR.RDB$DB_KEY")) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : trabajos.Duenos(query)) ordenes[static_cast<std::size_t>(i)]->LeerTrabajo(query);
    query.Close();
  }
  std::vector<TTrabajoReparacion*> todos;
  for (TOrdenReparacion* orden : ordenes)
    for (const auto& trabajo : orden->Trabajos()) todos.push_back(trabajo.get());
  TTrabajoReparacion::CargarLineasPagina(query, todos, pagina);
}

void TOrdenReparacion::LeerTrabajo(TIBQuery& fila) {
  TTrabajoReparacion& trabajo = NuevoTrabajo();
  trabajo.LeerDeDataSet(fila);
  DeclaracionFila().Leer(trabajo, fila);
}

void TOrdenReparacion::CompletarTrabajos(TIBQuery& query, TPaginaVenta* pagina) {
  for (const auto& trabajo : Trabajos()) {
    TArticulo& articulo = trabajo->GetArticulo();
    if (!articulo.Datos().Articulo.empty()) {
      if (pagina != nullptr)
        pagina->ArticuloCompleto(articulo, query, false);
      else
        articulo.Consultar(query);
    }
    trabajo->CalcularTotales();
  }
}

int TOrdenReparacion::InsertarTrabajos(TIBSQL& sql) {
  int posicion = 0;
  for (const auto& trabajo : Trabajos()) {
    trabajo->SetOrden(this);
    sql.Close();
    sql.SQL().SetText(SqlInsertarFila());
    DeclaracionFila().Enlazar(*trabajo, sql, true);
    sql.ParamByName("NUMLIN").SetAsInteger(++posicion);
    sql.ExecQuery();
    sql.Close();
    trabajo->InsertarLineas(sql);
  }
  return posicion;
}

int TOrdenReparacion::EliminarTrabajos(TIBSQL& sql) {
  static const std::vector<std::string> tablas = TablasDeTrabajos();
  const TClaveFila clave{ClaveTipo(), ClaveSerie(), ClaveNumero()};
  int filas = 0;
  for (const std::string& tabla : tablas) filas = EliminarFilasDocumento(sql, tabla, clave, true);
  return filas;
}

int TOrdenReparacion::ActualizarNumeracion(TIBSQL& sql, std::int32_t serieAnterior, std::int32_t numeroAnterior) {
  SetNuevo(false);
  SetModificado(false);
  std::vector<TFilasDocumento> filas;
  for (const std::string& tabla : TablasDeTrabajos()) filas.push_back({tabla, "TIPO_", "SERIE_", "NUMERO_", ""});
  filas.push_back({GetFicheros()->GetTabla(), "TIPO_", "SERIE_", "NUMERO_", ""});
  filas.push_back({"VTOANTICOBRO", "TIPO_", "SERIE_", "NUMEROSALIDA_", ""});
  filas.push_back({"REFERENCIASVTO", "TIPODOC_", "SERIE_", "NUMERODOC_", "ES = 'S'"});
  filas.push_back({"REFERENCIASVTO", "TIPO_REF", "SERIE_REF", "NUMDOC_REF", "ES = 'S'"});
  filas.push_back({"ORDEN_REPARACION", "TIPO_", "SERIE_", "NUMERO_", ""});
  return MoverFilasDocumento(sql, filas, {kTipoDocumento, serieAnterior, numeroAnterior, ClaveSerie(), ClaveNumero()},
                             GetDescripcion());
}
