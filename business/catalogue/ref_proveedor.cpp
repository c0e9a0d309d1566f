/*
 * Stores and looks up supplier references. Insertar draws on two sources: the article, supplier
 * and reference codes come from the object's own data, the rest from the linked article as it
 * stands at that moment. Existe uses only the object's own data and so works without a linked
 * article.
 */
#include "business/catalogue/ref_proveedor.h"

#include "business/catalogue/articulo.h"
#include "business/parties/proveedor.h"

int TRefProveedor::Insertar(TIBSQL& sql) const {
  if (FDatos.RefArticulo.empty() || FArticulo == nullptr) return 0;
  sql.Close();
  sql.SQL().SetText(
      "INSERT INTO REFSPROVEEDOR (ARTICULO_, PROVEEDOR_, REFARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, "
      "PROVEEDORHABITUAL_) VALUES (:articulo_, :proveedor_, :refarticulo_, :magnitud_, :iva_, :subfamilia_, "
      ":familia_, :proveedorhabitual_)");
  sql.ParamByName("articulo_").SetAsString(FDatos.Articulo);
  sql.ParamByName("proveedor_").SetAsString(FDatos.Proveedor);
  sql.ParamByName("refarticulo_").SetAsString(FDatos.RefArticulo);
  // The parameters magnitud_, iva_, subfamilia_ and familia_ are left to this call, so their names
  // in the insert must stay the ones it binds.
  FArticulo->EnlazarClasificacion(sql);
  const TProveedor* habitual = FArticulo->GetProveedor();
  sql.ParamByName("proveedorhabitual_").SetAsString(habitual != nullptr ? habitual->Datos().Proveedor : std::string());
  return EjecutarSentencia(sql);
}

bool TRefProveedor::Existe(TIBQuery& query) const {
  query.Close();
  query.SQL().SetText(
      "SELECT * FROM REFSPROVEEDOR WHERE (articulo_ = :articulo_ AND proveedor_ = :proveedor_ AND "
      "refarticulo_= :refarticulo_);");
  query.ParamByName("articulo_").SetAsString(FDatos.Articulo);
  query.ParamByName("proveedor_").SetAsString(FDatos.Proveedor);
  query.ParamByName("refarticulo_").SetAsString(FDatos.RefArticulo);
  query.Open();
  const bool existe = !query.IsEmpty();
  query.Close();
  return existe;
}
