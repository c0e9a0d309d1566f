#include "business/config/conexion_bd.h"

#include "business/core/columnas.h"

struct TConexionBDColumnas {
  static const TColumnas<TConexionBD>& Get() {
    static const TColumnas<TConexionBD> columnas =
        TColumnas<TConexionBD>("CONEXIONBD")
            .ClaveEntera("ID", &TConexionBD::FID)
            .Texto("DESCRIPCION", &TConexionBD::FDescripcion)
            .Texto("IP", &TConexionBD::FIP)
            .Entero("PORT", &TConexionBD::FPort)
            .Propia("PATH", [](TConexionBD& c, const TField& f) { c.SetPath(f.AsString()); },
                    [](const TConexionBD& c, TParam& p) { p.SetAsString(c.GetPath()); })
            .Entero("PREFIJOCFG", &TConexionBD::FPrefijoCfg)
            .Propia("LOGOEMPRESA", LeerLogo, EscribirLogo)
            .Opcional()
            .Entero("ORDEN", &TConexionBD::FOrden)
            .SoloInsertar();
    return columnas;
  }

 private:
  static void LeerLogo(TConexionBD& c, const TField& f) {
    if (f.IsNull()) return;
    try {
      c.FLogoEmpresa = PictureFromStream(f.AsBytes());
    } catch (const std::exception&) {
      // A logo that is not a picture leaves the logo as it was.
    }
  }
  static void EscribirLogo(const TConexionBD& c, TParam& p) {
    const TPicture& logo = c.FLogoEmpresa;
    logo.Format() == TPictureFormat::None ? p.Clear() : p.SetAsBlob(logo.Data());
  }
};

namespace {
const TColumnas<TConexionBD>& Columnas() { return TConexionBDColumnas::Get(); }
}  // namespace

TConexionBD::TConexionBD()
    : TObjetoGestion({.nombre = "Conexión BD", .tabla = "CONEXIONBD", .columnaClave = "ID", .claveEntera = true}) {}

std::string TConexionBD::NormalizarRuta(const std::string& ruta) {
  std::string sinComillas;
  sinComillas.reserve(ruta.size());
  for (char c : ruta)
    if (c != '"') sinComillas += c;
  std::string normal;
  normal.reserve(sinComillas.size());
  for (std::size_t i = 0; i < sinComillas.size(); ++i) {
    normal += sinComillas[i];
    if (sinComillas[i] == '\\' && i + 1 < sinComillas.size() && sinComillas[i + 1] == '\\') ++i;
  }
  return normal;
}

std::string TConexionBD::NombreConexion() const {
  if (FIP.empty() || FIP == "0.0.0.0") return GetPath();
  return FIP + ":" + GetPath();
}

void TConexionBD::Limpiar() {
  FID = 0;
  FDescripcion.clear();
  FIP = "127.0.0.1";
  FPort = 3050;
  SetPath("");
  FPrefijoCfg = 0;
}

void TConexionBD::LeerDeDataSet(TIBCustomStatement& dataset) {
  Columnas().Leer(*this, dataset);
  MarcarCargado();
}

int TConexionBD::Insertar(TIBSQL& sql) {
  const int filas = Columnas().Insertar(*this, sql);
  MarcarGuardado();
  return filas;
}

int TConexionBD::Modificar(TIBSQL& sql) {
  const int filas = Columnas().Modificar(*this, sql);
  MarcarCargado();
  return filas;
}
