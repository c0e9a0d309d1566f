// TConceptoCartera: a ledger concept (table CONCEPTOCARTERA): what a ledger
// movement is, the side its amount goes to (PARTIDA 'D' debit, 'H' credit) and the
// counterpart account the movement copies. Concepts are numbered within their
// kind, so the key is the number with the kind letter ('C' receivables, 'P'
// payables), which the subclass gives and every statement binds.
//
// A lookup finds the number within the object's own kind only: a concept of the
// other kind with the same number never fills it, and without a row of its own
// kind the object is left unchanged and the answer is 0.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosConceptoCartera {
  std::int32_t Concepto = 0;
  std::string Descripcion;
  std::string Contrapartida;
  char Partida = 0;  // the kind's default after construction and Limpiar
};

class TConceptoCartera : public TObjetoDeclarado<TConceptoCartera, TDatosConceptoCartera> {
 public:
  static const TRegistro<TConceptoCartera>& Declaracion();

  // 'C' or 'P'.
  char GetTipo() const { return FTipo; }
  std::int32_t GetConcepto() const { return Datos().Concepto; }
  void SetConcepto(std::int32_t concepto) { Datos().Concepto = concepto; }

  // The first number of the kind, from 1, that no concept of the kind holds; at
  // most 9999.
  TVariant NuevoCodigo(TIBQuery& query) override;
  // CONCEPTO_ alone (the kind is the class's).
  TVariant GetCodigo() const override;
  void SetCodigo(const TVariant& codigo) override;

 protected:
  TConceptoCartera(char tipo, char partida);
  void TrasLimpiar() override { Datos().Partida = FPartidaDefecto; }

 private:
  char FTipo;
  char FPartidaDefecto;
};

class TConceptoCarteraCliente : public TConceptoCartera {
 public:
  TConceptoCarteraCliente() : TConceptoCartera('C', 'H') {}
};

class TConceptoCarteraProveedor : public TConceptoCartera {
 public:
  TConceptoCarteraProveedor() : TConceptoCartera('P', 'D') {}
};
