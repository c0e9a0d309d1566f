/*
 * Maps the family's fields to their columns and aliases, and loads subfamilies with a single
 * ordered query.
 */
#include "business/catalogue/familia.h"

const TRegistro<TFamilia>& TFamilia::Declaracion() {
  using D = TDatosFamilia;
  // Built once, on the first call, and shared by all families.
  static const auto d =
      TRegistro<TFamilia>({.nombre = "Familia", .codigoEntidad = "FAMILI", .longitudCodigo = 3}, "FAMILIA")
          .Clave("FAMILIA_", &D::Familia).MayusculasAlInsertar()
          .Texto("NOMBRE", &D::Nombre).Alias("NOMFAM").EsDescripcion()
          .Texto("CTACON", &D::CtaConVentas).Alias("CTACONF_VENTAS")
          .Texto("CTACON_COMPRAS", &D::CtaConCompras).Alias("CTACONF_COMPRAS");
  return d;
}

int TConjuntoSubFamilias::Cargar(TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT subfamilia_, nombre, ctacon, ctacon_compras");
  query.SQL().Add("FROM subfamilia");
  query.SQL().Add("ORDER BY subfamilia_ ASC");
  query.Open();
  int leidas = 0;
  // The list owns the new subfamily before it is read, so one whose reading raises stays in the
  // list.
  for (; !query.Eof(); query.Next(), ++leidas) Agregar(std::make_unique<TSubFamilia>()).LeerDeDataSet(query);
  query.Close();
  return leidas;
}
