// TLineaProductoTerminado: a finished product of a production report, a
// LINEAENTRADA row (TIPO_ 22) with its property values and the link to its
// formula line, carrying IMPUTACIONCOSTE percent of the report's total cost.
// Its save can recompute the tariffs of its article or breakdown from that cost
// (the report's options); the report's stock validation stores the cost itself
// (ActualizarCoste). See linea_producto.h.
#pragma once

#include "business/production/filas_linea_produccion.h"
#include "business/production/linea_producto.h"

struct TDatosProductoTerminado : TDatosLineaAlmacen {
  double ImputacionCoste = 0;  // percent of the report's total cost
};

// The cost a finished product stores: gross (COSTEUD), net of the line's
// discount per unit, and that discount as a percent of the gross amount. With
// a quantity of 0 the net cost is the gross one and the discount 0; with a
// gross cost of 0 or less the discount is 0.
class TPaginaDocumentos;

struct TCosteProducto {
  double Bruto = 0;
  double Neto = 0;
  double DtoCompra = 0;
};

class TLineaProductoTerminado : public TLineaProducto {
 public:
  static const TRegistro<TLineaProductoTerminado>& Declaracion();

  TLineaProductoTerminado();
  ~TLineaProductoTerminado() override;

  TDatosProductoTerminado& Datos() { return static_cast<TDatosProductoTerminado&>(TLineaAlmacen::Datos()); }
  const TDatosProductoTerminado& Datos() const {
    return static_cast<const TDatosProductoTerminado&>(TLineaAlmacen::Datos());
  }

  // The production amounts, then COSTEUD := the report's COSTETOTAL x
  // IMPUTACIONCOSTE / 100 / CANTIDAD (0 for a quantity of 0).
  using TLineaProducto::CalcularImportes;
  void CalcularImportes(RoundingDirection direccion) override;
  // Its row (PRECIOCOSTE its COSTEUD), its property values, the tariffs of its
  // article (no selected breakdown, or dynamic values) or of its breakdown when
  // the report asks to update them and the article has a fixed margin and fixed
  // values, then its formula link; returns the link's rows. "La línea no tiene
  // documento" without a report.
  using TLineaAlmacen::Insertar;
  int Insertar(TIBSQL& sql) override;
  // What follows its row (the report's list inserts the row): its property
  // values, the tariffs and its formula link, as Insertar writes them; returns
  // the link's rows.
  int TrasInsertar(TIBSQL& sql);
  // Writes nothing: a finished product is stored by Insertar.
  int InsertarLineaProceso(TIBSQL&) override { return 0; }
  // Stores its cost in its selected breakdown (when the article has fixed values
  // and no dynamic ones) or in its article; returns the rows updated.
  int ActualizarCoste(TIBSQL& sql);

  // Fills the product from its row joined with its value rows and formula link
  // as the report's loader reads it: the row's columns, its article loaded whole
  // by code with `auxiliar` (its cost price the row's PRECIOCOSTE, its unit
  // cost), the link, seller "0" and the warehouse. With `pagina`, each article
  // is read once per page and copied.
  void LeerFila(TIBCustomStatement& fila, TIBQuery& auxiliar, TPaginaDocumentos* pagina = nullptr);

  TCosteProducto Coste() const;
  TClaveFila ClaveFila() const;
};
