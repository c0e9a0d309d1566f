// TContacto: a person at a customer (TContactoCliente, table CONTACTOCLI keyed by
// CLIENTE_ and NUMEROCONT_) or at a supplier (TContactoProveedor, CONTACTOPROV
// keyed by PROVEEDOR_ and NUMEROCONT_). The owner keeps the list of its contacts
// (TConjuntoDetalle), loaded in NUMEROCONT_ order: a customer saves it in place
// (each contact keeps its number), a supplier renumbered 1, 2, 3… by position.
// CRM actions and signed documents hold one singly.
//
// Reading takes each column only when the row has it (NULL gives an empty text or
// 0), so a contact reads from its own row or from a wider joined one.
// CONTACTO_PROVINCIA and CONTACTO_PAIS go into the contact's texts and the names
// of the embedded province and country; writing takes the names those objects
// hold (set them, or load the objects, when a code changes).
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/places/municipio.h"
#include "business/places/provincia_pais.h"

class TCliente;
class TProveedor;

struct TDatosContacto {
  std::int32_t NumeroCont = 0;
  std::string Nombre;
  std::string Apellido1;
  std::string Apellido2;
  std::string Nif;
  std::string CPostal;
  std::string Direccion;
  std::string Poblacion;
  std::string NombreProvincia;  // CONTACTO_PROVINCIA as read
  std::string NombrePais;       // CONTACTO_PAIS as read
  std::string Telefono1;        // the landline
  std::string Telefono2;        // the mobile
  std::string Email;
  std::string Fax;
  TMunicipio Municipio;
};

class TContacto : public TObjetoGestion, public TProvinciaPais {
 public:
  static constexpr const char* kOrden = "NUMEROCONT_ ASC";

  // Number 0, texts empty, province, country and municipality cleared.
  void Limpiar() override;
  TContacto& Copiar(const TContacto& origen);
  // Saved at its position in the owner's list (a supplier's).
  void Numerar(int posicion) { FContacto.NumeroCont = posicion; }

  TDatosContacto& DatosContacto() { return FContacto; }
  const TDatosContacto& DatosContacto() const { return FContacto; }

 protected:
  explicit TContacto(const TDeclaracion& declaracion) : TObjetoGestion(declaracion) {}

  // The declaration of a form of contact: `propietario` adds the owner's key
  // column, then come the person's columns.
  template <class T, class Propietario>
  static TRegistro<T> Declarar(TIdentidadObjeto identidad, std::string tabla, Propietario propietario);

 private:
  TDatosContacto FContacto;
};

struct TDatosContactoCliente {
  std::int32_t Cliente = 0;
};

class TContactoCliente : public TObjetoDeclarado<TContactoCliente, TDatosContactoCliente, TContacto> {
 public:
  static const TRegistro<TContactoCliente>& Declaracion();
  static constexpr const char* kPropietario = "CLIENTE_";

  // The customer object whose number a mapper reports; not owned, not copied, set
  // by whoever needs it (loads fill CLIENTE_ only).
  TCliente* GetCliente() const { return FCliente; }
  void SetCliente(TCliente* cliente) { FCliente = cliente; }

 private:
  TCliente* FCliente = nullptr;
};

struct TDatosContactoProveedor {
  std::string Proveedor;
};

class TContactoProveedor : public TObjetoDeclarado<TContactoProveedor, TDatosContactoProveedor, TContacto> {
 public:
  static const TRegistro<TContactoProveedor>& Declaracion();
  static constexpr const char* kPropietario = "PROVEEDOR_";

  // Not owned, not copied.
  TProveedor* GetProveedor() const { return FProveedor; }
  void SetProveedor(TProveedor* proveedor) { FProveedor = proveedor; }

 private:
  TProveedor* FProveedor = nullptr;
};
