#include "business/lines/linea_venta.h"

#include "business/catalogue/magnitud.h"

TLineaVenta::TLineaVenta() { FObjetosArticulo.Adjuntar(FArticulo); }

TLineaVenta::~TLineaVenta() = default;

void TLineaVenta::SetOferta(std::unique_ptr<TOfertaLinea> oferta) { FOferta = std::move(oferta); }

void TLineaVenta::Copiar(const TLineaVenta& origen) {
  if (&origen == this) return;
  FDatos = origen.FDatos;
  FArticulo.Copiar(origen.FArticulo);
  FOferta.reset();
  if (origen.FOferta) FOferta = origen.FOferta->CopiaParaLinea();
}

void TLineaVenta::CalcularImportes() {
  const TDatosArticulo& articulo = FArticulo.Datos();
  if (articulo.Articulo.empty()) return;
  const TIva* iva = FArticulo.GetIva();
  FDatos.Iva = iva != nullptr ? iva->Datos().PorIva : 0;
  FDatos.Recargo = iva != nullptr ? iva->Datos().PorRec : 0;
  const TMagnitud* magnitud = FArticulo.GetMagnitud();
  const double unidades =
      magnitud != nullptr && magnitud->Datos().PorCajas ? FDatos.Cantidad * articulo.Factor : FDatos.Cantidad;
  FDatos.ImporteDto = unidades * FDatos.ImpDto;
  FDatos.Base = unidades * FDatos.Precio - FDatos.ImporteDto;
  FDatos.ImporteIva = 0;
  FDatos.ImporteRecargo = 0;
  if (FDocumento == nullptr) return;
  // The surcharge depends on the customer and the cash register, which the
  // point-of-sale documents bring; without them none applies.
  FDatos.ImporteIva = FDatos.Base * FDatos.Iva / 100;
  FDatos.Recargo = 0;
  FDatos.ImporteTotal = FDatos.Base;
}
