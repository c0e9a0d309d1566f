// TLineaVenta: a sale line: its own copy of the article sold (with the
// subfamily, family, unit, VAT and supplier objects the line creates for it), the
// quantity, price and discounts, the amounts computed from them, the offer the
// line was sold under (owned, of the stored kind) and the document it belongs to
// (not owned). Point-of-sale documents hold these lines; the warehouse line
// derives from it.
//
// This is the part of the line the offers, the rebates and the loyalty points use;
// its storage belongs to the documents.
#pragma once

#include <memory>
#include <string>

#include "business/catalogue/articulo.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/core/portador_datos.h"
#include "business/lines/oferta_linea.h"

class TDocumentoVenta;

struct TDatosLineaVenta {
  std::string Concepto;
  double Cantidad = 0;
  double Precio = 0;
  double Base = 0;          // net amount of the line
  double Dto = 0;           // discount percentage
  double ImpDto = 0;        // discount per unit
  double ImporteDto = 0;    // discount of the line
  double Iva = 0;           // VAT percentage
  double ImporteIva = 0;
  double Recargo = 0;       // equivalence-surcharge percentage
  double ImporteRecargo = 0;
  double ImporteTotal = 0;
  bool EnOferta = false;
};

class TLineaVenta : public TPortadorDatos {
 public:
  TLineaVenta();
  ~TLineaVenta() override;
  TLineaVenta(const TLineaVenta&) = delete;
  TLineaVenta& operator=(const TLineaVenta&) = delete;

  TDatosLineaVenta& Datos() { return FDatos; }
  const TDatosLineaVenta& Datos() const { return FDatos; }

  // Makes this line a copy of `origen`: the article (into this line's own
  // classification objects), the amounts, texts and flags, and a new offer of the
  // source offer's kind with its number and promotion code. The document stays.
  void Copiar(const TLineaVenta& origen);

  // Recomputes the amounts from quantity, price and discount per unit: the units
  // (times the article's factor when its unit is priced per box), the base less
  // units x ImpDto, and, for a line of a document, the VAT of the article's VAT
  // type. Nothing changes for a line without an article code.
  virtual void CalcularImportes();

  TArticulo& GetArticulo() { return FArticulo; }
  const TArticulo& GetArticulo() const { return FArticulo; }
  TDocumentoVenta* GetDocumento() const { return FDocumento; }
  void SetDocumento(TDocumentoVenta* documento) { FDocumento = documento; }
  // The offer (an offer of pricing/), null when none.
  TOfertaLinea* GetOferta() const { return FOferta.get(); }
  void SetOferta(std::unique_ptr<TOfertaLinea> oferta);

 private:
  TDatosLineaVenta FDatos;
  TObjetosArticulo FObjetosArticulo;  // before the article: freed after it
  TArticulo FArticulo;
  std::unique_ptr<TOfertaLinea> FOferta;
  TDocumentoVenta* FDocumento = nullptr;
};
