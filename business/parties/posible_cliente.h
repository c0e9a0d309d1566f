// TPosibleCliente: a prospective customer (table POSIBLECLIENTE, integer key
// POSIBLECLIENTE_ allocated up to 9,999), recorded with the seller in charge of
// it before it is a customer. Once the ERP turned it into one, CLIENTE_ holds
// that customer's number, which this system reads and writes back as read.
//
// Reading needs every column of the prospect's row except TIPODOCUMENTO and the
// codes; a NULL CLIENTE_ leaves the customer as it was (the load clears it
// first). A row that fails half-way marks the prospect as read only in part and
// leaves its flags. PROVINCIA and PAIS are read into the prospect's own texts and
// written from the names the embedded province and country hold (load them when
// only their keys were set). The registration date is stored as a date; the
// insert fills a date of 0 with the moment of the call. Codes of 0, and a seller
// "" or "0", are stored as NULL. No operation commits; database errors reach the
// caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/places/provincia_pais.h"
#include "business/parties/referencia_cliente.h"
#include "platform/rtl/datetime.h"

class TVendedor;

struct TDatosPosibleCliente {
  std::int32_t PosibleCliente = 0;
  std::string Nif;
  std::string Nombre;
  std::string Direccion;
  std::string Poblacion;
  std::string NombreProvincia;  // PROVINCIA as read
  std::string NombrePais;       // PAIS as read
  std::string Email;
  std::string CPostal;
  std::string TlfFijo;
  std::string TlfMovil;
  std::string Fax;
  std::string Observaciones;
  std::string NomComercial;
  TDateTime FechaAlta = 0;  // Limpiar: the moment of the call
  std::string TipoDocumento;
};

class TPosibleCliente : public TObjetoDeclarado<TPosibleCliente, TDatosPosibleCliente>, public TProvinciaPais {
 public:
  static const TRegistro<TPosibleCliente>& Declaracion();

  // The highest key NuevoCodigo answers.
  static constexpr std::int32_t kUltimoCodigo = 9999;

  TPosibleCliente();
  ~TPosibleCliente() override;

  // The first gap from 1 in the ascending keys (one above the last key when there
  // is none), never above kUltimoCodigo, which it answers when 1 to 9,998 are
  // taken, free or not. Keys below 1 take a place in the walk.
  TVariant NuevoCodigo(TIBQuery& query) override;
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Clears the customer, then reads the row; returns the rows found.
  int Consultar(TIBQuery& query) override;
  int Insertar(TIBSQL& sql) override;
  // Copies the record, seller, customer, province and country.
  TPosibleCliente& Copiar(const TPosibleCliente& origen);

  TVendedor& GetVendedor() const { return *FVendedor; }
  // The customer it became (number 0 while it is a prospect), built when asked.
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }
  const std::int32_t& NumeroCliente() const { return FCliente.Numero(); }
  TCliente& GetCliente() const { return FCliente.Get(); }

 protected:
  void TrasLimpiar() override;

 private:
  std::unique_ptr<TVendedor> FVendedor;
  TReferenciaCliente FCliente;
};
