// TLineaManoObra: a labour cost line (tables PARTE_PROCESO_MO, FORMULA_PROCESO_MO,
// ORDEN_TRABAJO_MO): the time of an operator, a seller (owned) whose code the row
// holds as VENDEDOR_; a job line adds the unit of the quantity as the client
// sends it and the start and end of the work (NULL when not after the day zero).
// See linea_coste.h.
#pragma once

#include <memory>

#include "business/production/linea_coste.h"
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

  TVendedor& GetOperario() { return *FOperario; }
  const TVendedor& GetOperario() const { return *FOperario; }

  // The join of a row of its tables (alias T) with its operator.
  static const char* UnionMaestro() { return "LEFT OUTER JOIN VENDEDOR V ON T.VENDEDOR_=V.VENDEDOR_"; }

 protected:
  const TDeclaracion& DeclaracionFila() const override { return Declaracion(); }
  // The operator from the row, then its two units by code.
  void LeerMaestro(TIBCustomStatement& fila, TIBQuery& auxiliar, TPaginaObjetos* objetos) override;

 private:
  std::unique_ptr<TVendedor> FOperario;
};
