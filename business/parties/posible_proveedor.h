// TPosibleProveedor: a prospective supplier (table POSIBLEPROVEEDOR, text key
// POSIBLEPROVEEDOR_ of up to 8 characters), recorded with the seller in charge
// of it. Once the ERP turned it into a supplier, PROVEEDOR_ holds that
// supplier's code, read and written back as read.
//
// Reading needs every column of its row except PROVEEDOR_ (a NULL one leaves the
// supplier as it was; the load clears it first); errors reach the caller.
// PROVINCIA and PAIS are the prospect's own texts, read and written as held. The
// insert stores today's date whatever the prospect held; the update the date it
// holds (both without the time of day). Codes of 0, an empty supplier code and
// a seller "" or "0" are stored as NULL. No operation commits.
#pragma once

#include <memory>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/places/provincia_pais.h"
#include "platform/rtl/datetime.h"

class TProveedor;
class TVendedor;

struct TDatosPosibleProveedor {
  std::string PosibleProveedor;
  std::string Nif;
  std::string Nombre;
  std::string Direccion;
  std::string Poblacion;
  std::string Provincia;  // the province as text
  std::string Pais;       // the country as text
  std::string Email;
  std::string CPostal;
  std::string TlfFijo;
  std::string TlfMovil;
  std::string Fax;
  std::string Observaciones;
  TDateTime FechaAlta = 0;  // Limpiar: the moment of the call
};

class TPosibleProveedor : public TObjetoDeclarado<TPosibleProveedor, TDatosPosibleProveedor>,
                          public TProvinciaPais {
 public:
  static const TRegistro<TPosibleProveedor>& Declaracion();

  TPosibleProveedor();
  ~TPosibleProveedor() override;

  // Clears the supplier, then reads the row; returns the rows found.
  int Consultar(TIBQuery& query) override;
  int Insertar(TIBSQL& sql) override;
  // Copies the record, seller, supplier, province and country.
  TPosibleProveedor& Copiar(const TPosibleProveedor& origen);

  TVendedor& GetVendedor() const { return *FVendedor; }
  // The supplier it became (empty code while it is a prospect).
  TProveedor& GetProveedor() const { return *FProveedor; }

 protected:
  void TrasLimpiar() override;

 private:
  std::unique_ptr<TVendedor> FVendedor;
  std::unique_ptr<TProveedor> FProveedor;
};
