// TDireccionEnvio: a shipping address of a customer (table DIRECCIONENVIO, one
// row per address keyed by CLIENTE_ and NUMERO). A customer keeps the list of its
// addresses (TConjuntoDetalle, saved renumbered 1, 2, 3… in list order); every
// sales document holds one as its delivery address, read from its own row.
//
// Reading takes each column only when the row has it and clears nothing first.
// ENVIO_Provincia and ENVIO_Pais go into the address's texts and the names of
// the embedded province and country; writing takes the names those objects hold.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/places/municipio.h"
#include "business/places/provincia_pais.h"
#include "business/parties/referencia_cliente.h"

class TCliente;

struct TDatosDireccionEnvio {
  std::int32_t Cliente = 0;  // CLIENTE_: the customer it belongs to
  std::int32_t Numero = 0;   // NUMERO: its position in the customer's list
  std::string Direccion;
  std::string Poblacion;
  std::string NombreProvincia;  // ENVIO_Provincia as read
  std::string CPostal;
  std::string NombrePais;  // ENVIO_Pais as read
  std::string Telefono1;
  std::string Telefono2;
  std::string Fax;
  std::string Email;
  std::string Obra;  // the site or works the goods go to
  TMunicipio Municipio;
};

class TDireccionEnvio : public TObjetoDeclarado<TDireccionEnvio, TDatosDireccionEnvio>, public TProvinciaPais {
 public:
  static const TRegistro<TDireccionEnvio>& Declaracion();

  // As a customer's list (TConjuntoDetalle): its owner column, its order and
  // the number a save gives it.
  static constexpr const char* kPropietario = "CLIENTE_";
  static constexpr const char* kOrden = "NUMERO ASC";
  void Numerar(int posicion) { Datos().Numero = posicion; }

  // The customer a sales document binds its delivery address to; not owned, not
  // copied. Bound by its holder, the customer is built when asked for here.
  TCliente* GetCliente() const { return FTitular != nullptr ? &FTitular->Get() : FCliente; }
  void SetCliente(TCliente* cliente) {
    FCliente = cliente;
    FTitular = nullptr;
  }
  void SetCliente(const TReferenciaCliente* titular) {
    FCliente = nullptr;
    FTitular = titular;
  }

 protected:
  void TrasLimpiar() override { LimpiarProvinciaPais(); }
  void CopiarObjetos(const TDireccionEnvio& origen) override { CopiarProvinciaPais(origen); }

 private:
  TCliente* FCliente = nullptr;
  const TReferenciaCliente* FTitular = nullptr;
};
