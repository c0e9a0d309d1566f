// TDocumentoCaja: a document made at a cash desk — the sales and purchase bases —
// with the desk's context it owns: the cash shift, the seller and the table
// locator.
#pragma once

#include "business/documents/documento.h"
#include "business/documents/localizador.h"
#include "business/documents/turno.h"
#include "business/users/vendedor.h"

class TDocumentoCaja : public TDocumento {
 public:
  TTurno& GetTurno() { return FTurno; }
  const TTurno& GetTurno() const { return FTurno; }
  TVendedor& GetVendedor() { return FVendedor; }
  const TVendedor& GetVendedor() const { return FVendedor; }
  TLocalizador& GetLocalizador() { return FLocalizador; }
  const TLocalizador& GetLocalizador() const { return FLocalizador; }

 private:
  TTurno FTurno;
  TVendedor FVendedor;
  TLocalizador FLocalizador;
};
