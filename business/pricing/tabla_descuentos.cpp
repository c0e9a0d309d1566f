/*
 * Reads the TARIFASVENTA rows of one tariff, either the first alone into an entry or all of them
 * into a list, and counts rows and finds free tariff numbers. Loads and counts select by the
 * entry's Tarifa, so it must be set first. Each query closes whatever the caller's query had open.
 */
#include "business/pricing/tabla_descuentos.h"

#include "business/core/lectura_filas.h"

TTablaDescuentos::TTablaDescuentos() { Datos().NumLin = -1; }

TTablaDescuentos& TTablaDescuentos::Copiar(const TTablaDescuentos& origen) {
  TFilaTarifaVenta::Copiar(origen);
  SetCargado(origen.GetCargado());
  return *this;
}

int TTablaDescuentos::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(
      "SELECT T.*,I.* FROM TARIFASVENTA T LEFT OUTER JOIN IVA I ON T.IVA_=I.IVA_ WHERE (TARIFA_ = :TARIFA_) "
      "ORDER BY NUMLIN_");
  query.ParamByName("TARIFA_").SetAsInteger(Datos().Tarifa);
  const int filas = LeerPrimeraFila(query);
  if (filas > 0) SeleccionarDesglose();
  return filas;
}

// Header and line numbers together, in order; the first gap from 1 is free.
TVariant TTablaDescuentos::NuevaTarifa(TIBQuery& query) const {
  // UNION drops repeats and the order lets a gap show: headers 1 and 2 with lines under 2 and 4
  // give 1, 2, 4, so 3 is free.
  return TVariant(static_cast<std::int64_t>(
      PrimerNumeroLibre(query, "SELECT TARIFA_ FROM TARIFAVENTA UNION SELECT TARIFA_ FROM TARIFASVENTA ORDER BY 1",
                        kUltimaTarifa, "No quedan números de tarifa libres")));
}

int TTablaDescuentos::ContarLineas(TIBQuery& query) const {
  query.Close();
  query.SQL().SetText("SELECT COUNT(TARIFA_) FROM TARIFASVENTA WHERE (TARIFA_ = :TARIFA_ )");
  query.ParamByName("TARIFA_").SetAsInteger(Datos().Tarifa);
  query.Open();
  // The aggregate has no alias, so it is read under the name COUNT; adding an alias would break
  // this lookup.
  const int lineas = query.FieldByName("COUNT").AsInteger();
  query.Close();
  return lineas;
}

int TConjuntoTablasDescuento::Cargar(TIBQuery& query, const TTablaDescuentos& modelo) {
  query.Close();
  query.SQL().SetText(
      "SELECT TV.*,A.*,I.*,IT.IVA_ AS ITIVA_, IT.IVA AS ITIVA, IT.REC AS ITREC FROM TARIFASVENTA TV "
      "LEFT OUTER JOIN ARTICULO A ON TV.ARTICULO_=A.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ "
      "LEFT OUTER JOIN IVA IT ON TV.IVA_=IT.IVA_ WHERE (TV.TARIFA_ = :TARIFA_) ORDER BY TV.NUMLIN_ ASC");
  query.ParamByName("TARIFA_").SetAsInteger(modelo.Datos().Tarifa);
  return AbrirYLeer(query, [&] {
    Limpiar();
    for (; !query.Eof(); query.Next()) {
      TTablaDescuentos& entrada = FEntradas.Agregar(std::make_unique<TTablaDescuentos>());
      // The article and then the row are read before CargarDesglose, because the stored breakdown
      // is picked within that article's set.
      entrada.GetArticulo().LeerDeDataSet(query);
      entrada.LeerDeDataSet(query);
      entrada.CargarDesglose();
    }
  });
}
