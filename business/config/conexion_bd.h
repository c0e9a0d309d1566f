// TConexionBD: one company database of the ERP's list (CONEXIONBD in the system
// database): its server, file path, settings-file prefix, logo and list position.
// The service only reads these rows; the ERP maintains them.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_gestion.h"
#include "platform/rtl/picture.h"

class TConexionBD : public TObjetoGestion {
 public:
  TConexionBD();

  // ID 0, no description, server 127.0.0.1:3050, no path, prefix 0; the list
  // position, the logo and the flags stay.
  void Limpiar() override;
  // A logo that is not a picture is ignored (the rest of the row loads).
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  int Insertar(TIBSQL& sql) override;
  // Writes everything but the list position.
  int Modificar(TIBSQL& sql) override;
  TVariant GetCodigo() const override { return TVariant(FID); }
  void SetCodigo(const TVariant& codigo) override { FID = codigo.AsInteger(); }
  std::string GetDescripcion() const override { return FDescripcion; }

  std::int32_t GetID() const { return FID; }
  const std::string& GetIP() const { return FIP; }
  std::int32_t GetPort() const { return FPort; }
  std::int32_t GetPrefijoCfg() const { return FPrefijoCfg; }
  std::int32_t GetOrden() const { return FOrden; }
  const TPicture& GetLogoEmpresa() const { return FLogoEmpresa; }
  // The path in normal form: no double quotes, each pair of backslashes as one.
  std::string GetPath() const { return NormalizarRuta(FPath); }

  void SetID(std::int32_t value) { FID = value; }
  void SetDescripcion(std::string value) { FDescripcion = std::move(value); }
  void SetIP(std::string value) { FIP = std::move(value); }
  void SetPort(std::int32_t value) { FPort = value; }
  void SetPrefijoCfg(std::int32_t value) { FPrefijoCfg = value; }
  void SetOrden(std::int32_t value) { FOrden = value; }
  void SetLogoEmpresa(TPicture logo) { FLogoEmpresa = std::move(logo); }
  void SetPath(const std::string& value) { FPath = NormalizarRuta(value); }

  // The name the company database is opened with: "IP:path", or the path alone
  // when the IP is empty or "0.0.0.0" (the port is not part of it).
  std::string NombreConexion() const;

  static std::string NormalizarRuta(const std::string& ruta);

 private:
  friend struct TConexionBDColumnas;

  std::int32_t FID = 0;
  std::string FDescripcion;
  std::string FIP = "127.0.0.1";
  std::int32_t FPort = 3050;
  std::int32_t FPrefijoCfg = 0;
  TPicture FLogoEmpresa;
  std::int32_t FOrden = 1;
  std::string FPath;
};
