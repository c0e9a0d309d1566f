// The coded masters of the CRM and the contracts: a short text code with a
// description and remarks, and for all but the channel a background and a font
// colour. One family that differs only in identity, table, key column and code
// length:
//   TCanalCERM       CRM channel           CERM_CANAL       CANAL_   4
//   TEstadoCERM      CRM action state      CERM_ESTADO      ESTADO_  3
//   TEstadoContrato  contract-line state   CONTRATO_ESTADO  ESTADO_  4
//   TTipoContrato    contract type         CONTRATO_TIPO    TIPO_    6
// A new or cleared member has colour 0 and font colour 0xFFFFFF (white).
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"

struct TDatosMaestro {
  std::string Codigo;
  std::string Descripcion;
  std::string Observaciones;
};

struct TDatosMaestroColor : TDatosMaestro {
  std::int32_t Color = 0;
  std::int32_t ColorFuente = 0xFFFFFF;
};

class TCanalCERM : public TObjetoDeclarado<TCanalCERM, TDatosMaestro> {
 public:
  static const TRegistro<TCanalCERM>& Declaracion();
};

class TEstadoCERM : public TObjetoDeclarado<TEstadoCERM, TDatosMaestroColor> {
 public:
  static const TRegistro<TEstadoCERM>& Declaracion();
};

class TEstadoContrato : public TObjetoDeclarado<TEstadoContrato, TDatosMaestroColor> {
 public:
  static const TRegistro<TEstadoContrato>& Declaracion();
};

class TTipoContrato : public TObjetoDeclarado<TTipoContrato, TDatosMaestroColor> {
 public:
  static const TRegistro<TTipoContrato>& Declaracion();
};
