// TBono: a voucher (table BONO, key BONO_ of 14, components in ARTBONO), a pack a
// customer buys once and consumes over time: the units of each article it
// includes (the components' factor) and how many days a sold one stays valid
// (0: no expiry). Its code is an article code; its kit article has no family or
// subfamily, VAT code 21 for sale and purchase and unit "U". Eliminar deletes the
// BONO row alone: the ARTBONO rows stay. Copiar copies the pack and the days of
// validity, not the customer voucher.
//
// The object also stands for one sold voucher, a customer voucher: the CLIBONO row
// whose id DatosCliente().IdCliBono holds (set by NuevoIdCliBono,
// ConsultarBonoCliente or the caller), with one ARTCLIBONO row per component (its
// factor the units included) and consumption rows in CONSUMO_ARTCLIBONO. Each
// component's Datos().Cantidad carries its units consumed: as loaded from
// ARTCLIBONO.UDS_CONSUMIDAS, or the units of the next consumption the caller
// records. Operations taking an id use the object's when given 0.
//
// A sale prepares the insert with DocVenta the column of the selling document,
// "ticket_" or "factura_"; a load puts the word "TICKET", "FACTURA" or "" there,
// so a loaded customer voucher is not inserted again unchanged.
//
// Ids: without a branch (Delegacion -1 or 0) the first free id from 1; otherwise
// block b owns b*1000000+1 .. b*1000000+999999 and the first free one there is
// taken. Nothing is reserved: two transactions may draw the same id, and the
// second insert fails on the key. Deleting a customer voucher leaves its
// ARTCLIBONO and CONSUMO_ARTCLIBONO rows. Database errors reach the caller.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/pack.h"
#include "business/core/objeto_declarado.h"
#include "platform/rtl/datetime.h"

struct TDatosBono {
  std::int32_t DiasCaducidad = 0;
};

struct TDatosBonoCliente {
  std::int32_t IdCliBono = 0;
  TDateTime FechaCaducidad = 0;  // 0: no expiry (NULL)
  TDateTime Fecha = 0;           // 0: the insert stores the moment of the write
  bool Consumido = false;        // read only: CONSUMIDO not 0
  std::string DocVenta;          // see the header note
  std::int32_t Serie = 0;
  std::int32_t NumDoc = 0;  // TICKET_ or FACTURA_
  std::string Observaciones;
  std::int32_t Delegacion = 0;  // -1 or 0: plain numbering of ids
};

class TBono : public TObjetoDeclarado<TBono, TDatosBono, TPack> {
 public:
  static const TRegistro<TBono>& Declaracion();

  TBono();
  ~TBono() override;

  int Consultar(TIBQuery& query) override;
  // The joined load of Consultar.
  static const TSelectKit& SelectKit();
  int Eliminar(TIBSQL& sql) override;
  // Also takes name and days of validity from each row.
  int CargarComponentes(TIBQuery& query) override;
  void LeerCabecera(TIBCustomStatement& dataset) override;

  // The first free customer-voucher id (see the header note), also stored in the
  // object. Raises when `bloque` is negative or its ids do not fit in 32 bits, or
  // when every id of its range is taken.
  std::int32_t NuevoIdCliBono(TIBSQL& sql, std::int32_t bloque, std::int32_t delegacion);
  // Loads the customer voucher: the kit article by the current code with its
  // warehouse rows, then the CLIBONO row with its ARTCLIBONO components (factor the
  // units included). Returns the rows read; 0 leaves the object as it was, without
  // components. The days of validity keep their value.
  int ConsultarBonoCliente(TIBQuery& query, std::int32_t id = 0);
  // Deletes the CLIBONO row, then clears the object; returns the rows deleted.
  int EliminarBonoCliente(TIBSQL& sql, std::int32_t id = 0);
  // One consumption row per component, with its units consumed; not compared with
  // the units included.
  void InsertarConsumo(TIBSQL& sql, const std::string& vendedor, std::int32_t id = 0);
  // Inserts the customer voucher for `cliente` and one ARTCLIBONO row per component;
  // returns the number of components. Raises before writing when DocVenta is not
  // one of the two columns.
  int InsertarBonoCliente(TIBSQL& sql, std::int32_t cliente);

  TDatosBonoCliente& DatosCliente() { return FCliente; }
  const TDatosBonoCliente& DatosCliente() const { return FCliente; }

 protected:
  TDefectosArticulo Defectos() const override { return {"", "", 21, "U"}; }
  const char* TablaComponentes() const override { return "ARTBONO"; }
  // The customer-voucher columns the row has.
  void TrasLeer(TIBCustomStatement& dataset) override;
  // The customer voucher's fields, branch and observations excepted.
  void TrasLimpiar() override;

 private:
  std::int32_t IdCliente(std::int32_t id) const { return id != 0 ? id : FCliente.IdCliBono; }

  TDatosBonoCliente FCliente;
};
