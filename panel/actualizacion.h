// The update check's records: the product (TPrograma) and the update on offer
// (TActualizacion), filled from the update service's comma-text answers, and the
// download of an update's installer.
//
// An installer is kept only after it is verified: the address must be https; no
// redirection is followed; the file streams into a temporary file of the updates
// folder; its detached signature (the address + ".sig", at most 64 KiB) must
// verify over the file's bytes against the maker's public key ([Server]
// ClavePublica of orvel.ini, PEM, RSA or EC over SHA-256); only then is the file
// renamed to its final name, replacing an older one in one step. The panel never
// runs it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/datetime.h"
#include "service/version.h"

class TVistaPaths;
struct TNetSettings;

// The status rows of a check: a text and a kind (0 step, 1 failure, 4 latest
// version, 5 download, -1 continuation of the row above).
using TAnadirEstado = std::function<void(const std::string& texto, int tipo)>;

// "name=value" items of a comma text (as the class library's string lists read
// it); a missing key reads as empty.
class TListaValores {
 public:
  explicit TListaValores(const std::string& textoComas);
  std::string Valor(const std::string& nombre) const;

 private:
  std::vector<std::pair<std::string, std::string>> FItems;
};

struct TPrograma;

struct TActualizacion {
  TDateTime fecha;
  std::string urlActualizacion;
  std::string urlInstruccionesActualizacion;
  std::string urlInstalacion;
  std::string urlInstruccionesInstalacion;
  std::int32_t major = 1, minor = 0, release = 0, build = 0;

  TActualizacion();
  // Raises EConvertError for a "fecha" that is empty or not "dd/mm/yyyy" with an
  // optional " h:nn" or " h:nn:ss", and for a version part that is missing or not
  // an integer.
  void CargarDeLista(const TListaValores& lista);
  TVersion Version() const { return TVersion(major, minor, release, build); }
};

struct TPrograma {
  std::int16_t codigo = 0;
  std::string codigoProducto;  // the code the panel asks under ("Quenvar")
  std::string nombre;
  std::string descripcion;
  std::vector<TActualizacion> actualizaciones;

  // Raises EConvertError when "codigo" is missing or not an integer.
  void CargarDeLista(const TListaValores& lista);
};

// Where a download goes, how it reports, and how it is stopped.
struct TDescarga {
  std::string carpeta;        // the updates folder (made when missing)
  std::string clavePublica;   // PEM file; empty: nothing is downloaded
  const TNetSettings* red = nullptr;
  TAnadirEstado estado;
  // Called as bytes arrive: received and expected (-1 unknown).
  std::function<void(std::int64_t recibidos, std::int64_t esperados)> progreso;
  std::atomic<bool> cancelada{false};
};

// The updates folder of a product: <user app data>/Varenko Lomvera/VKupdates/<code>,
// created with its twin under the common application data (which may fail
// without rights and is then left).
std::string CarpetaActualizaciones(const TVistaPaths& paths, const std::string& codigoProducto);

// The saved file name: the last component of the address as it stands (both "/"
// and "\" separate), its extension from the last "."; base = the name with every
// occurrence of the extension removed; "<base> <version><ext>". nullopt for a
// name that is empty, "." or "..", or holds a control character.
std::optional<std::string> NombreInstalador(const std::string& url, const TVersion& version);

// Downloads the installer of `actualizacion` as the header says; on success
// writes the final path into `salida` and returns true. Reports through
// descarga.estado: "Descarga cancelada" (1); "Descarga completa" (0); failures
// as "Error descargando actualización:" (1) and the reason (-1). Never raises.
bool Descargar(const TActualizacion& actualizacion, TDescarga& descarga, std::string& salida);

// "1000,00  bytes/s", "1,50  KB/s", "3,00  MB/s": a transfer rate in the
// panel's Spanish form.
std::string TextoVelocidad(std::int64_t bytesPorSegundo);

// Verifies a detached SHA-256 signature (DER, as "openssl dgst -sign" writes it)
// of a file's bytes with a PEM public key. False for any failure.
bool VerificarFirma(const std::string& fichero, const std::string& firma, const std::string& clavePem);
