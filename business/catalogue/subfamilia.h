// TSubFamilia: a subfamily (table SUBFAMILIA, text key SUBFAMILIA_ of 4): the
// second level of the article classification, with its accounts, stock formula
// and properties (SUBF_PROP). It points to a family object it does not own:
// whoever creates the subfamily attaches and frees it. Nothing loads SUBF_PROP into
// the property set: it holds what the caller put there, and the writes store
// exactly that.
//
// Reading takes the name and accounts from the aliases of the subfamily's own join
// (NOMSF, CTACONSF_VENTAS, CTACONSF_COMPRAS) or from the table's columns, lets the
// attached family read the same row (its errors ignored), and reads FORMULASTOCK
// when present. The writes store the attached family's code (an empty text without
// family). The offer increment holds the INCOFER of an offer's scope entry.
#pragma once

#include <string>

#include "business/catalogue/conjunto_propiedades.h"
#include "business/core/objeto_declarado.h"

class TFamilia;

struct TDatosSubFamilia {
  std::string SubFamilia;
  std::string Nombre;
  std::string CtaConVentas;
  std::string CtaConCompras;
  std::string FormulaStock;
  double IncOferta = 0;  // no column
};

class TSubFamilia : public TObjetoDeclarado<TSubFamilia, TDatosSubFamilia> {
 public:
  static const TRegistro<TSubFamilia>& Declaracion();

  TSubFamilia();
  ~TSubFamilia() override;

  // The subfamily joined with its family (an inner join: a subfamily whose family
  // row is missing is not found); returns the rows found.
  int Consultar(TIBQuery& query) override;

  // One SUBF_PROP row per property of the set, in order; returns their number.
  int GuardarPropiedades(TIBSQL& sql) const;
  // Deletes the subfamily's SUBF_PROP rows; returns the rows deleted.
  int BorrarPropiedades(TIBSQL& sql) const;

  TFamilia* GetFamilia() const { return FFamilia; }
  void SetFamilia(TFamilia* familia) { FFamilia = familia; }
  TConjuntoPropiedades& GetPropiedades() { return FPropiedades; }
  const TConjuntoPropiedades& GetPropiedades() const { return FPropiedades; }

 protected:
  void TrasLimpiar() override;
  // Properties, the family's content when both have one, the base's integers.
  void CopiarObjetos(const TSubFamilia& origen) override;
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasInsertar(TIBSQL& sql) override { GuardarPropiedades(sql); }
  // Rewrites the property links: a delete that fails because SUBF_PROP does not
  // exist is ignored (and nothing is inserted); any other failure raises.
  void TrasModificar(TIBSQL& sql) override;

 private:
  TFamilia* FFamilia = nullptr;
  TConjuntoPropiedades FPropiedades;
};
