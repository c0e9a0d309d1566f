// The article's prices from its margins, its offers at a moment and the extras of
// a point-of-sale line's copy.
#include <memory>

#include "business/catalogue/articulo.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/catalogue/monitor_cocina.h"
#include "business/pricing/ofertas.h"

namespace {

// An article without a magnitude counts as not sold by cases, so PrecioDesdeMargen applies the
// factors to it.
bool PorCajas(const TMagnitud* magnitud) { return magnitud != nullptr && magnitud->Datos().PorCajas; }

// The offers of the three kinds valid at :fechahoy (on its week day, '1' Monday)
// whose scope matches `condicion`.
std::string SqlOfertas(const char* condicion) {
  // One SELECT per offer table, joined by UNION, which also drops repeated rows. `condicion` is
  // repeated in each of them, so its parameter occurs three times under one name. Both ends of the
  // validity period are inclusive.
  std::string sql;
  for (const char* tabla : {"OFERTA_XY", "OFERTA_VOL", "OFERTA_DTO"}) {
    const std::string t = tabla;
    if (!sql.empty()) sql += " UNION ";
    sql += "SELECT DISTINCT " + t + ".OFERTA_, TIPO FROM " + t + " JOIN OFERTADETALLE ON (" + t +
           ".OFERTA_ = OFERTADETALLE.OFERTA_) "
           "WHERE (CAST(FECHAINI + HORAINI AS TIMESTAMP) <= :fechahoy AND CAST(FECHAFIN + HORAFIN AS TIMESTAMP) >= "
           ":fechahoy) "
           "AND SUBSTRING(DIASEMANA FROM mod(EXTRACT(WEEKDAY FROM CURRENT_DATE) + 6, 7)+1 FOR 1)='1' " +
           condicion;
  }
  return sql;
}

}  // namespace

// The margin is a percentage of the sale price, not of the cost: a net cost of 60 with a margin of
// 40 gives 60 / (0.4 - 1) * -1 = 100. The steps are ordered: net cost, margin, conversion of
// units, sale tax.
double TArticulo::PrecioDesdeMargen(double margen) const {
  const TDatosArticulo& d = Datos();
  const TIva* ivaVenta = GetIva();
  double venta = ivaVenta != nullptr ? ivaVenta->Datos().PorIva : 0;
  if (d.RecIncPrecios && ivaVenta != nullptr) venta += ivaVenta->Datos().PorRec;
  double compra = FIvaCompra.Datos().PorIva;
  if (d.RecIncPreciosCompras) compra += FIvaCompra.Datos().PorRec;
  // Takes the purchase tax out of a cost that includes it: 121 at 21% becomes 100.
  const double coste = d.IvaIncPreciosCompras ? d.PrecioCoste / ((compra + 100) / 100) : d.PrecioCoste;
  double precio = 0;
  // A margin of 100 would divide by zero; it gives a price of 0, as a zero cost does.
  if (coste != 0 && margen != 100) precio = coste / (margen / 100 - 1) * -1;
  // Converts the price by the ratio of the two factors: with FactorCompra 12 and Factor 1, a price
  // of 120 becomes 10. A zero in either skips the step and avoids a division by zero.
  if (!PorCajas(GetMagnitud()) && d.Factor != 0 && d.FactorCompra != 0) precio = precio / (d.FactorCompra / d.Factor);
  if (d.IvaIncPrecios) precio = (venta + 100) / 100 * precio;
  return precio;
}

// Recalculates only the prices in use: one at 0 stays at 0 whatever its margin. The table holds
// pointers, so results land directly in the article's data.
void TArticulo::CalcularTarifasDesdeMargen() {
  TDatosArticulo& d = Datos();
  const std::pair<double*, double> precios[] = {
      {&d.Tarifa1, d.MargenComT1},   {&d.Tarifa2, d.MargenComT2},   {&d.Tarifa3, d.MargenComT3},
      {&d.Tarifa1S, d.MargenComT1S}, {&d.Tarifa2S, d.MargenComT2S}, {&d.Tarifa3S, d.MargenComT3S},
  };
  for (const auto& [precio, margen] : precios)
    if (*precio != 0) *precio = PrecioDesdeMargen(margen);
}

void TArticulo::CargarOfertas(TIBQuery& query, TDateTime momento) {
  LimpiarOfertas();
  // Kept in a named local because the search table below stores references to its codes, which
  // must outlive the loop.
  const std::string subfamilia = GetSubFamilia() != nullptr ? GetSubFamilia()->Datos().SubFamilia : std::string();
  struct TBusqueda {
    const char* condicion;
    const char* parametro;
    const std::string& codigo;
  };
  const TBusqueda busquedas[] = {
      {"AND (ARTICULO = :articulo)", "articulo", Datos().Articulo},
      {"AND (MARCA_=:MARCA_)", "MARCA_", FMarca.Datos().Marca},
      {"AND (SUBFAMILIA = :subfamilia)", "subfamilia", subfamilia},
  };
  for (const TBusqueda& b : busquedas) {
    query.Close();
    query.SQL().SetText(SqlOfertas(b.condicion));
    query.ParamByName("fechahoy").SetAsDateTime(momento);
    query.ParamByName(b.parametro).SetAsString(b.codigo);
    query.Open();
    if (!query.IsEmpty()) {
      // The outer query is still being walked, so each offer is loaded through a second one in the
      // same transaction.
      TIBQuery oferta(query.Database(), query.Transaction());
      for (; !query.Eof(); query.Next()) {
        std::unique_ptr<TOferta> nueva = CrearOferta(query.FieldByName("TIPO").AsString());
        // A kind that CrearOferta does not build is passed over, and the walk goes on.
        if (nueva == nullptr) continue;
        // Must be set before Consultar, which receives only the query and has no other way to know
        // which offer to load.
        nueva->DatosOferta().Oferta = query.FieldByName("OFERTA_").AsInteger();
        FOfertas.Agregar(std::move(nueva)).Consultar(oferta);
      }
    }
    query.Close();
  }
}

// The number is the count after adding, so the first extra is 1. Comments made by
// NuevoComentarioExtra share the same sequence.
TExtraArticulo& TArticulo::NuevoExtra() {
  TExtraArticulo& extra = FExtras.Agregar(std::make_unique<TExtraArticulo>());
  extra.CrearArticulo();
  extra.Datos().Numero = FExtras.GetCount();
  return extra;
}

TExtraArticulo& TArticulo::NuevoComentarioExtra() {
  TExtraArticulo& extra = FExtras.Agregar(std::make_unique<TExtraArticulo>());
  extra.CrearComentario({});
  extra.Datos().Numero = FExtras.GetCount();
  return extra;
}

double TArticulo::SumaIncrementosExtras() const {
  double suma = 0;
  for (const auto& extra : FExtras) suma += extra->Datos().IncExtra;
  return suma;
}

bool TArticulo::TieneMonitorCocina(const std::string& monitor) const {
  for (const auto& m : FMonitoresCocina)
    if (m->GetCodigo().AsString() == monitor) return true;
  return false;
}
