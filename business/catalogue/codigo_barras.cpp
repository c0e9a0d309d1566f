/*
 * Stores, checks and looks up bar codes in CODIGOBARRAS. The article and breakdown number of a row
 * are worked out from the linked objects at the moment of the call, not kept in the code's own
 * data. Insertar and Modificar bind their parameters through EnlazarFila, while the two searches
 * use a query that they close again before returning.
 */
#include "business/catalogue/codigo_barras.h"

#include <stdexcept>

#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"

// The breakdown has priority: if it is set but has no article, the result is null even when
// FArticulo is set.
const TArticulo* TCodigoBarras::ArticuloDelCodigo() const {
  return FDesglose != nullptr ? FDesglose->GetArticulo() : FArticulo;
}

std::int32_t TCodigoBarras::NumeroDesglose() const { return FDesglose != nullptr ? FDesglose->Datos().Desglose : 0; }

// Serves both the INSERT and the UPDATE, so the two texts must use the same parameter names. The
// unit, VAT, subfamily and family parameters are left to EnlazarClasificacion.
void TCodigoBarras::EnlazarFila(TIBSQL& sql, const TArticulo& articulo) const {
  articulo.EnlazarClasificacion(sql);
  sql.ParamByName("tipo").SetAsString(FDatos.Tipo);
  sql.ParamByName("codigo_").SetAsString(FDatos.Codigo);
  sql.ParamByName("articulo_").SetAsString(articulo.Datos().Articulo);
  sql.ParamByName("desglose_").SetAsInteger(NumeroDesglose());
}

int TCodigoBarras::Insertar(TIBSQL& sql) const {
  const TArticulo* articulo = ArticuloDelCodigo();
  if (FDatos.Codigo.empty() || articulo == nullptr || articulo->Datos().Articulo.empty()) return 0;
  sql.Close();
  sql.SQL().SetText(
      "INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, SUBFAMILIA_, FAMILIA_, IVA_, MAGNITUD_, DESGLOSE_) "
      "VALUES (:codigo_, :tipo, :articulo_, :subfamilia_, :familia_, :iva_, :magnitud_, :desglose_)");
  EnlazarFila(sql, *articulo);
  return EjecutarSentencia(sql);
}

int TCodigoBarras::Modificar(TIBSQL& sql) const {
  const TArticulo* articulo = ArticuloDelCodigo();
  // Unlike Insertar, a missing article raises an error here instead of giving 0.
  if (articulo == nullptr) throw std::logic_error("Código de barras " + FDatos.Codigo + " sin artículo");
  sql.Close();
  sql.SQL().SetText(
      "UPDATE CODIGOBARRAS SET magnitud_ = :magnitud_, iva_ = :iva_, subfamilia_ = :subfamilia_, "
      "familia_ = :familia_, tipo = :tipo, desglose_ = :desglose_ WHERE articulo_ = :articulo_ AND codigo_ = :codigo_");
  EnlazarFila(sql, *articulo);
  return EjecutarSentencia(sql);
}

bool TCodigoBarras::ExisteCodigo(TIBQuery& query) const {
  const TArticulo* articulo = ArticuloDelCodigo();
  query.Close();
  query.SQL().SetText(
      "SELECT * FROM CODIGOBARRAS WHERE articulo_ = :articulo_ AND codigo_ = :codigo_  AND desglose_ = :desglose_");
  query.ParamByName("articulo_").SetAsString(articulo != nullptr ? articulo->Datos().Articulo : std::string());
  query.ParamByName("codigo_").SetAsString(FDatos.Codigo);
  query.ParamByName("desglose_").SetAsInteger(NumeroDesglose());
  query.Open();
  const bool existe = !query.IsEmpty();
  query.Close();
  return existe;
}

bool TCodigoBarras::BuscarCodigo(TIBQuery& query, const std::string& codigo) {
  // The previous result is cleared first, so a failed search cannot leave an old article behind.
  // FDatos.Codigo is not touched.
  FDatos.ArticuloEncontrado.clear();
  FDatos.DesgloseEncontrado = 0;
  query.Close();
  query.SQL().SetText("SELECT articulo_, desglose_ FROM CODIGOBARRAS WHERE codigo_ = :codigo");
  query.ParamByName("codigo").SetAsString(codigo);
  query.Open();
  // A code shared by two rows is ambiguous and counts as not found.
  const bool unico = query.RecordCount() == 1;
  if (unico) {
    query.First();
    FDatos.ArticuloEncontrado = query.FieldByName("ARTICULO_").AsString();
    FDatos.DesgloseEncontrado = query.FieldByName("DESGLOSE_").AsInteger();
  }
  query.Close();
  return unico;
}
