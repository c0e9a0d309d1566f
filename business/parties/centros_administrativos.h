// TCentrosAdministrativos: the three administrative units through which a public
// administration receives its electronic invoices — accounting office (OC_),
// managing body (OG_) and processing unit (UT_) — each with code, name, postal
// address, province and country, and the proposing bodies (TOrganoProponente)
// of that combination. The three codes are the key of a row of
// FACE_CENTROS_ADMINISTRATIVOS; the bodies are rows of FACE_ORG_PROPONENTE that
// carry the same codes. Every customer owns one and names its units in its own
// OC_CODIGO, OG_CODIGO and UT_CODIGO.
//
// Reading takes each column only when the row has it (a customer's row gives the
// codes alone). The load by the codes then looks up each unit's province and
// country (a province not found leaves key 0, a country not found is Spain) and
// loads the bodies with their province and country names. A unit's province and
// country keys are written as they are, 0 included; a body's 0 as NULL. Insert
// and update write the bodies again (the update deletes them first); the delete
// leaves them. Database errors reach the caller.
#pragma once

#include <array>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/places/provincia_pais.h"

struct TDatosUnidadAdministrativa {
  std::string Codigo;
  std::string Nombre;
  std::string Direccion;
  std::string CodPostal;
  std::string Poblacion;
};

struct TDatosOrganoProponente {
  // The centres' codes, set by the centres before a save.
  std::string OcCodigo;
  std::string OgCodigo;
  std::string UtCodigo;
  TDatosUnidadAdministrativa Organo;  // OP_ columns
};

class TOrganoProponente : public TObjetoDeclarado<TOrganoProponente, TDatosOrganoProponente>,
                          public TProvinciaPais {
 public:
  static const TRegistro<TOrganoProponente>& Declaracion();

 protected:
  void TrasLimpiar() override { LimpiarProvinciaPais(); }
  void CopiarObjetos(const TOrganoProponente& origen) override { CopiarProvinciaPais(origen); }
};

// The province and the country of one unit.
class TLugarAdministrativo : public TProvinciaPais {
 public:
  void Limpiar() { LimpiarProvinciaPais(); }
  void Copiar(const TLugarAdministrativo& origen) { CopiarProvinciaPais(origen); }
};

struct TDatosCentrosAdministrativos {
  // Accounting office, managing body, processing unit, in that order.
  std::array<TDatosUnidadAdministrativa, 3> Unidades;
};

class TCentrosAdministrativos : public TObjetoDeclarado<TCentrosAdministrativos, TDatosCentrosAdministrativos> {
 public:
  static const TRegistro<TCentrosAdministrativos>& Declaracion();

  enum : int { kOficinaContable = 0, kOrganoGestor = 1, kUnidadTramitadora = 2 };

  TCentrosAdministrativos();
  ~TCentrosAdministrativos() override;

  // The row of the three codes, with the units' province and country names and
  // the bodies (emptied first, also when no row is found). Returns the rows found.
  int Consultar(TIBQuery& query) override;
  // A page's centre that is not stored loses its bodies, as Consultar leaves it.
  void NoEncontradoEnPagina() override { LimpiarOrganosProponentes(); }

  // Replaces the list with the stored bodies of the three codes, in the order the
  // database gives them; returns how many.
  int CargarOrganosProponentes(TIBQuery& query);
  // Inserts the list's bodies under the three codes / deletes the stored ones.
  void InsertarOrganosProponentes(TIBSQL& sql);
  void EliminarOrganosProponentes(TIBSQL& sql);
  void LimpiarOrganosProponentes() { FOrganos.Limpiar(); }

  TDatosUnidadAdministrativa& Unidad(int i) { return Datos().Unidades.at(static_cast<std::size_t>(i)); }
  const TDatosUnidadAdministrativa& Unidad(int i) const { return Datos().Unidades.at(static_cast<std::size_t>(i)); }
  TLugarAdministrativo& Lugar(int i) { return FLugares.at(static_cast<std::size_t>(i)); }
  const TLugarAdministrativo& Lugar(int i) const { return FLugares.at(static_cast<std::size_t>(i)); }
  TListaPropia<TOrganoProponente>& OrganosProponentes() { return FOrganos; }
  const TListaPropia<TOrganoProponente>& OrganosProponentes() const { return FOrganos; }

 protected:
  void TrasLimpiar() override;
  // Copies of the bodies, each the copy's own.
  void CopiarObjetos(const TCentrosAdministrativos& origen) override;
  void TrasConsultar(TIBQuery& query) override;
  void TrasInsertar(TIBSQL& sql) override { InsertarOrganosProponentes(sql); }
  void TrasModificar(TIBSQL& sql) override;

 private:
  // Binds the three codes as OC_CODIGO, OG_CODIGO and UT_CODIGO.
  void EnlazarCodigos(TIBCustomStatement& statement) const;

  std::array<TLugarAdministrativo, 3> FLugares;
  TListaPropia<TOrganoProponente> FOrganos;
};
