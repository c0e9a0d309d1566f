// TLineaManoObra: a labour cost line (tables PARTE_PROCESO_MO, FORMULA_PROCESO_MO,
// ORDEN_TRABAJO_MO): the time of an operator, a seller whose code the row holds
// as VENDEDOR_ (shared with the page's other lines of that operator when read
// with a memo: maestro_compartido.h); a job line adds the unit of the quantity as the
// client sends it and the start and end of the work (NULL when not after the day
// zero). See linea_coste.h.
#pragma once

#include <memory>

#include "business/production/linea_coste.h"
#include "business/core/maestro_compartido.h"
#include "business/users/vendedor.h"

struct TDatosManoObra : TDatosLineaCoste {
  std::int32_t MagOperario = 1;  // MAG_OPERARIO, stored as given
  TDateTime Inicio = 0;
  TDateTime Fin = 0;
};

class TLineaManoObra : public TLineaCoste {
 public:
  static const TRegistro<TLineaManoObra>& Declaracion();

  TLineaManoObra();
  ~TLineaManoObra() override;

  TDatosManoObra& Datos() { return static_cast<TDatosManoObra&>(TLineaCoste::Datos()); }
  const TDatosManoObra& Datos() const { return static_cast<const TDatosManoObra&>(TLineaCoste::Datos()); }

  // The operator to change (the line's own: a shared one is copied first).
  TVendedor& GetOperario() { return FOperario.Cambiar(); }
  const TVendedor& GetOperario() const { return FOperario.Leer(); }

  // The join of a row of its tables (alias T) with its operator.
  static const char* UnionMaestro() { return "LEFT OUTER JOIN VENDEDOR V ON T.VENDEDOR_=V.VENDEDOR_"; }

 protected:
  const TDeclaracion& DeclaracionFila() const override { return Declaracion(); }
  // The operator from the row, then its two units by code; with `objetos`, read
  // once for the lines of that operator, which share it.
  void LeerMaestro(TIBCustomStatement& fila, TIBQuery& auxiliar, TPaginaObjetos* objetos) override;

 private:
  TMaestroCompartido<TVendedor> FOperario;
};
