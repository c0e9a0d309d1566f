// TSubcuenta: a site or branch of a customer (table SUBCUENTA, keyed by CLIENTE_
// and NUMERO). The customer keeps the list of its sub-accounts
// (TConjuntoDetalle), which a save rewrites keeping each sub-account's own
// number; sales documents, CRM actions, contracts and vehicles hold one singly.
//
// Reading takes each column only when the row has it; OBSERVACIONES and RUTA_
// only when not NULL. PROVINCIA and PAIS go into the sub-account's texts and the
// names of the embedded province and country; writing takes the names those
// objects hold. The map position is SCLONGITUD and SCLATITUD. The sub-account
// holds its customer's number (CLIENTE_), which neither Limpiar nor Copiar
// touches, and builds the customer object when first asked for: the load by key
// (the customer's number and its own) then loads the whole customer on the same
// query; a sub-account not found is left as it was, customer too.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/places/municipio.h"
#include "business/places/provincia_pais.h"
#include "business/parties/referencia_cliente.h"
#include "business/parties/ruta.h"

class TCliente;
class TDocumento;

struct TDatosSubcuenta {
  std::int32_t Numero = 0;
  std::string Nif;
  std::string Descripcion;
  std::string Direccion;
  std::string Poblacion;
  std::string NombreProvincia;  // PROVINCIA as read
  std::string CPostal;
  std::string NombrePais;  // PAIS as read
  std::string TlfFijo;
  std::string TlfMovil;
  std::string Fax;
  std::string Email;
  std::string Observaciones;
  std::string Ean13;  // EAN-13 location code
  std::string Referencia;
  double Longitud = 0;
  double Latitud = 0;
  TMunicipio Municipio;
};

class TSubcuenta : public TObjetoDeclarado<TSubcuenta, TDatosSubcuenta>, public TProvinciaPais {
 public:
  static const TRegistro<TSubcuenta>& Declaracion();

  static constexpr const char* kPropietario = "CLIENTE_";
  static constexpr const char* kOrden = "NUMERO ASC";

  TSubcuenta();
  ~TSubcuenta() override;

  // The customer's number; GetCliente builds the customer object.
  std::int32_t& NumeroCliente() { return FCliente.Numero(); }
  const std::int32_t& NumeroCliente() const { return FCliente.Numero(); }
  TCliente& GetCliente() const { return FCliente.Get(); }
  // The sales document that holds the sub-account; not owned, not copied.
  TDocumento* GetDocumento() const { return FDocumento; }
  void SetDocumento(TDocumento* documento) { FDocumento = documento; }
  TRuta& GetRuta() { return FRuta; }
  const TRuta& GetRuta() const { return FRuta; }

 protected:
  // The customer object is neither cleared nor copied; of the route only the code
  // is copied.
  void TrasLimpiar() override;
  void CopiarObjetos(const TSubcuenta& origen) override;
  void TrasConsultar(TIBQuery& query) override;
  void TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) override;

 private:
  TReferenciaCliente FCliente;
  TDocumento* FDocumento = nullptr;
  TRuta FRuta;
};
