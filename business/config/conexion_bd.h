// TConexionBD: one company database of the ERP's list (CONEXIONBD in the system
// database): its server, file path, settings-file prefix, logo and list position.
// The service only reads these rows; the ERP maintains them. A logo that is not a
// picture is ignored when read (the rest of the row loads); the update writes
// everything but the list position.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "platform/rtl/picture.h"

struct TDatosConexionBD {
  std::int32_t ID = 0;
  std::string Descripcion;
  std::string IP = "127.0.0.1";
  std::int32_t Port = 3050;
  std::int32_t PrefijoCfg = 0;
  TPicture LogoEmpresa;
  std::int32_t Orden = 1;
  std::string Path;  // as stored; GetPath gives its normal form
};

class TConexionBD : public TObjetoDeclarado<TConexionBD, TDatosConexionBD> {
 public:
  static const TRegistro<TConexionBD>& Declaracion();

  // ID 0, no description, server 127.0.0.1:3050, no path, prefix 0; the list
  // position, the logo and the flags stay.
  void Limpiar() override;

  // The path in normal form: no double quotes, each pair of backslashes as one.
  std::string GetPath() const { return NormalizarRuta(Datos().Path); }
  void SetPath(const std::string& value) { Datos().Path = NormalizarRuta(value); }

  // The name the company database is opened with: "IP:path", or the path alone
  // when the IP is empty or "0.0.0.0" (the port is not part of it).
  std::string NombreConexion() const;

  static std::string NormalizarRuta(const std::string& ruta);
};
