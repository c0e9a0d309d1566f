#include "business/production/desglose_linea.h"

#include <memory>

#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/pack.h"
#include "business/lines/linea_venta.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

void LeerPackLinea(TLineaVenta& linea, TIBQuery& auxiliar) {
  auto pack = std::make_unique<TPack>();
  pack->SetArticulo(linea.GetArticulo().Datos().Articulo);
  if (!pack->Existe(auxiliar)) return;
  pack->Consultar(auxiliar);
  linea.SetKit(std::move(pack));
}

void LeerDesgloseLinea(TIBQuery& filas, TArticulo& articulo, TIBQuery& auxiliar, TValoresLinea valores) {
  const TField& tipoFila = filas.FieldByName("TIPO_");
  const TField& numLinFila = filas.FieldByName("NUM_LIN");
  const std::int32_t tipo = tipoFila.AsInteger();
  const std::int32_t numLin = numLinFila.AsInteger();
  const auto deLaLinea = [&] { return !filas.Eof() && tipoFila.AsInteger() == tipo && numLinFila.AsInteger() == numLin; };

  std::unique_ptr<TDesglose> desglose;
  articulo.CargarPropiedades(auxiliar);
  if (articulo.GetPropiedades().GetCount() > 0) {
    articulo.GetDesgloses().Cargar(auxiliar, valores != TValoresLinea::ProductoFormula);
    const TField& numero = filas.FieldByName("DESGLOSE_");
    if ((!numero.IsNull() && numero.AsInteger() > 0) || !Trim(filas.FieldByName("PROPIEDAD_").AsString()).empty()) {
      desglose = std::make_unique<TDesglose>();
      desglose->Datos().Desglose = numero.IsNull() ? 0 : numero.AsInteger();
      if (const TField* f = filas.FindField("FACTOR_DESG_V")) desglose->Datos().Factor = f->AsDouble();
      if (const TField* f = filas.FindField("FACTOR_DESG_C")) desglose->Datos().FactorCompra = f->AsDouble();
    }
  }
  for (; deLaLinea(); filas.Next()) {
    if (!desglose) continue;
    desglose->AgregarValor(articulo.GetPropiedades().NuevoValor(
        filas.FieldByName("PROPIEDAD_").AsString(),
        valores == TValoresLinea::Formula ? "0" : filas.FieldByName("VALOR_").AsString(),
        filas.FieldByName("VALOR_LIN").AsString()));
  }
  if (!desglose) return;

  articulo.GetDesgloses().SeleccionarLeido(
      std::move(desglose),
      valores == TValoresLinea::Formula ? TCompararValores::Descripciones : TCompararValores::Codigos, auxiliar);
}
