// TAlmacen: a warehouse (table ALMACEN, text key ALMACEN_ of 3) and, when it points
// to an owning article, that article's stock row in it (ARTALMACEN: stock, minimum,
// maximum, location, synchronised flag). An article keeps one per warehouse where
// it has a row; a document line keeps one naming its warehouse and points it at
// the line's article to move stock.
//
// The warehouse owns its province and country; it never owns its article. Loading
// fills the names of the province and country objects from the row's PROVINCIA and
// PAIS as well as the two texts, so a warehouse loaded and saved keeps them; the
// writes store the objects' names (SetProvincia/SetPais-like changes of the texts
// alone are not written) and their codes, NULL when 0.
//
// Stock-row operations need the owning article (std::logic_error without one),
// except DescontarStock, which then does nothing, and CalcularStockFecha. Rows copy
// the article's unit, sales VAT, subfamily and subfamily's family codes (NULL when
// missing or empty). A warehouse or article read only in part refuses the stock
// writes. Database errors reach the caller.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/places/pais.h"
#include "business/places/provincia.h"
#include "platform/rtl/datetime.h"

class TArticulo;
class TConsulta;

struct TDatosAlmacen {
  std::string Almacen;
  std::string Nombre;
  std::string Direccion;
  std::string Poblacion;
  std::string CPostal;
  std::string NombreProvincia;  // PROVINCIA as read
  std::string NombrePais;       // PAIS as read
  std::string Telefono1;
  std::string Telefono2;
  std::string Fax;
  std::string Email;
  // The stock row.
  double Stock = 0;
  double ExMin = 0;
  double ExMax = 0;
  std::string Ubicart;
  bool Sincronizado = false;
  bool Tavenor = false;  // assigned to a mobile device
  std::string IdDispositivo;
};

class TAlmacen : public TObjetoDeclarado<TAlmacen, TDatosAlmacen> {
 public:
  static const TRegistro<TAlmacen>& Declaracion();

  TAlmacen();
  ~TAlmacen() override;

  // Loads the warehouse by code; with `todos` false, a warehouse assigned to a
  // mobile device (TAVENOR 'S') is not found. Returns the rows found (0 leaves the
  // object as it was).
  int ConsultarAlmacen(TIBQuery& query, bool todos);
  int Consultar(TIBQuery& query) override { return ConsultarAlmacen(query, true); }

  // Stock, minimum, maximum, location and synchronised flag of the row; without a
  // row 0, 0, 0, empty and synchronised. Returns the rows found.
  int ConsultarArtAlmacen(TIBQuery& query);
  // Stock, minimum, maximum and location from a row of ARTALMACEN (or of a join
  // that has its columns).
  void LeerStock(TIBCustomStatement& dataset);
  bool ExisteArtAlmacen(TIBQuery& query) const;
  int InsertarArtAlmacen(TIBSQL& sql) const;
  // Updates the row; the stock only with `conStock`.
  int ModificarArtAlmacen(TIBSQL& sql, bool conStock) const;
  // Subtracts `cantidad` from the stored stock (a negative quantity adds) and
  // writes the object's synchronised flag; the object's own stock is neither read
  // nor changed. 0 and nothing run without an owning article or for an article
  // that does not affect stock; 0 when the article has no row here (none is made).
  int DescontarStock(TIBSQL& sql, double cantidad) const;
  // The same for `articulo` in place of the owning one.
  int DescontarStock(TIBSQL& sql, const TArticulo& articulo, double cantidad) const;
  // Entries minus exits of `articulo` here up to `fecha` (only booked movements;
  // of one breakdown when given), stored in Stock and returned.
  double CalcularStockFecha(TIBQuery& query, const std::string& articulo, TDateTime fecha,
                            std::optional<std::int32_t> desglose);
  // The same stock at `fecha` for every breakdown of `articulo` here, in one grouped
  // statement; a breakdown without booked movements up to `fecha` is absent (0).
  // The warehouse's own Stock is left as it is.
  std::map<std::int32_t, double> CalcularStockFechaDesgloses(TIBQuery& query, const std::string& articulo,
                                                             TDateTime fecha) const;

  TArticulo* GetArticulo() const { return FArticulo; }
  void SetArticulo(TArticulo* articulo) { FArticulo = articulo; }
  TProvincia& GetProvincia() { return FProvincia; }
  const TProvincia& GetProvincia() const { return FProvincia; }
  TPais& GetPais() { return FPais; }
  const TPais& GetPais() const { return FPais; }

 protected:
  void TrasLimpiar() override;
  // Copiar takes everything of the other warehouse, province and country included;
  // when both have an owning article, the other's article is copied into this
  // one's, unless this is one of that article's own rows (the article's copy
  // would free it). The owner pointer itself is not copied.
  void CopiarObjetos(const TAlmacen& origen) override;

 private:
  const TArticulo& ArticuloRequerido() const;
  bool EsFilaDeSuArticulo() const;
  // Opens the row's SELECT on `query`.
  void AbrirArtAlmacen(TIBQuery& query) const;
  // Binds the row's parameters shared by its insert and updates.
  void EnlazarFila(TIBSQL& sql) const;
  int EjecutarFila(TIBSQL& sql, const std::string& texto) const;
  // FROM and WHERE of the booked movements of `articulo` here up to `fecha`.
  void MovimientosHasta(TConsulta& consulta, const std::string& articulo, TDateTime fecha) const;
  double SumaMovimientos(TIBQuery& query, const char* tipo, const std::string& articulo, TDateTime fecha,
                         std::optional<std::int32_t> desglose) const;

  TProvincia FProvincia;
  TPais FPais;
  TArticulo* FArticulo = nullptr;
};
