/*
 * Supplies what the rows of the five point-of-sale line tables need: table names, document number,
 * classification codes, and the statements that insert a line row and its property values. The
 * code readers take a line or an article as it stands and mostly turn a missing object into an
 * empty text, 0 or a NULL field, so the result can be bound without a test. Both inserts run on
 * the caller's TIBSQL and let its errors through.
 */
#include "business/lines/filas_tpv.h"

#include <array>
#include <stdexcept>

#include "business/catalogue/combinado.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/lines/documento_linea.h"
#include "business/parties/proveedor.h"
#include "platform/db/ibx.h"

namespace filas_tpv {

namespace {

struct TNombres {
  std::string linea;
  std::string valores;
};

// The enum's number is the index, so the array must keep TTablaTPV's order: a new table needs its
// pair at the matching place. With five pairs, index 4 is the last one accepted and 5 throws.
const TNombres& Nombres(TTablaTPV tabla) {
  static const std::array<TNombres, 5> nombres{{
      {"LINEAVENTA", "VAL_PROP_LINEAVENTA"},
      {"LINEAFACTURA", "VAL_PROP_LINEAFACTURA"},
      {"LINEAVENTA_TEMP", "VAL_PROP_LINEAVENTA_TEMP"},
      {"LINEAVENTA_APARCADO", "VAL_PROP_LINEAVENTA_APARCADO"},
      {"LINEAVENTA_RESERVADO", "VAL_PROP_LINEAVENTA_RESERVADO"},
  }};
  const auto i = static_cast<std::size_t>(tabla);
  if (i >= nombres.size())
    throw std::logic_error("TLineaVenta: tabla de líneas desconocida (" + std::to_string(i) + ")");
  return nombres[i];
}

}  // namespace

const std::string& Tabla(TTablaTPV tabla) { return Nombres(tabla).linea; }
const std::string& TablaValores(TTablaTPV tabla) { return Nombres(tabla).valores; }

std::int32_t NumeroDocumento(const TPuntoVentaLinea& dueno, TTablaTPV tabla) {
  return tabla == TTablaTPV::Temporal ? dueno.NumeroTemporal() : dueno.NumeroDocumento();
}


std::string CodigoMagnitud(const TArticulo& a) { return a.GetMagnitud() ? a.GetMagnitud()->Datos().Magnitud : ""; }
std::string CodigoSubFamilia(const TArticulo& a) {
  return a.GetSubFamilia() ? a.GetSubFamilia()->Datos().SubFamilia : "";
}
std::string CodigoFamilia(const TArticulo& a) { return a.GetFamilia() ? a.GetFamilia()->Datos().Familia : ""; }
std::string CodigoProveedor(const TArticulo& a) { return a.CodigoProveedor(); }
std::int32_t CodigoIva(const TArticulo& a) { return a.GetIva() ? a.GetIva()->Datos().Iva : 0; }

double FactorVenta(const TArticulo& articulo) {
  const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
  return desglose != nullptr ? desglose->Datos().Factor : articulo.Datos().Factor;
}

TValorCampo Oferta(const TLineaVenta& linea) {
  if (linea.GetOferta() == nullptr) return {};
  return std::int64_t{linea.GetOferta()->NumeroOferta()};
}

TValorCampo NumLinAnulada(const TLineaVenta& linea) {
  if (linea.GetLineaAnulada() == nullptr) return {};
  return std::int64_t{linea.GetLineaAnulada()->Datos().NumLin};
}

TValorCampo Combinado(const TLineaVenta& linea) {
  // The cast gives nullptr both for a line without a kit and for a kit that is not a combined
  // article, so either case is stored as NULL.
  const auto* combinado = dynamic_cast<const TCombinado*>(linea.GetKit());
  if (combinado == nullptr) return {};
  return combinado->DatosKit().Codigo;
}

void InsertarValores(TIBSQL& sql, const std::string& inicio, const std::string& tabla,
                     const std::string& columnaDocumento, const std::string& fin, const TDesglose& desglose,
                     const TClaveValores& clave) {
  const std::int32_t numeroDesglose = desglose.TieneValoresFijos() ? desglose.Datos().Desglose : 0;
  // Just the column list takes the document column's name; the parameter stays :TICKET_ for
  // whichever table, so the binding below needs no case for FACTURA_.
  const std::string texto = inicio + " " + tabla + " (CAJA_, SERIE_, " + columnaDocumento +
                            ", NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN)" +
                            " VALUES(:CAJA_,:SERIE_,:TICKET_,:NUM_LIN,:PROPIEDAD_,:DESGLOSE_,:ARTICULO_,:VALOR_,:VALOR_LIN)" +
                            fin;
  for (const auto& valor : desglose.Valores()) {
    sql.Close();
    sql.SQL().SetText(texto);
    sql.ParamByName("CAJA_").SetAsInteger(clave.caja);
    sql.ParamByName("SERIE_").SetAsInteger(clave.serie);
    sql.ParamByName("TICKET_").SetAsInteger(clave.documento);
    sql.ParamByName("NUM_LIN").SetAsInteger(clave.numLin);
    // A value without its property is still written, with an empty code.
    sql.ParamByName("PROPIEDAD_").SetAsString(valor->GetPropiedad() ? valor->GetPropiedad()->Datos().Propiedad : "");
    sql.ParamByName("DESGLOSE_").SetAsInteger(numeroDesglose);
    sql.ParamByName("ARTICULO_").SetAsString(clave.articulo);
    sql.ParamByName("VALOR_").SetAsString(valor->Datos().Valor);
    sql.ParamByName("VALOR_LIN").SetAsString(valor->Datos().Descripcion);
    sql.ExecQuery();
  }
  sql.Close();
}

// Closes what the shared query had open before changing its text, and moves the document's counter
// last: when ExecQuery throws, the line number is not used up.
void InsertarFila(TIBSQL& sql, const TDeclaracion& declaracion, TTablaTPV tabla, const TPortadorDatos& fila,
                  TDocumentoLinea& documento) {
  sql.Close();
  sql.SQL().SetText(declaracion.SqlInsertar(static_cast<int>(tabla)));
  declaracion.Enlazar(fila, sql, true);
  sql.ExecQuery();
  documento.SiguienteLinea();
}

}  // namespace filas_tpv
