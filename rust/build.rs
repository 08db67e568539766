//! Finds libBrimvale and links it: from `BRIMVALE_LIB_DIR` when set, else
//! from pkg-config's `brimvale` package. No crates, so it builds offline.

use std::env;
use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::{self, Command};

/// The variables that change where the module is found.
const WHAT_FINDS_THE_MODULE: [&str; 5] =
    ["BRIMVALE_LIB_DIR", "PKG_CONFIG", "PKG_CONFIG_PATH", "PKG_CONFIG_LIBDIR", "PKG_CONFIG_SYSROOT_DIR"];

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    for variable in WHAT_FINDS_THE_MODULE {
        println!("cargo:rerun-if-env-changed={}", variable);
    }

    let dir = match env::var_os("BRIMVALE_LIB_DIR") {
        Some(dir) if !dir.is_empty() => from_variable(PathBuf::from(dir)),
        _ => from_pkg_config(),
    };
    let dir = dir.unwrap_or_else(|message| {
        eprintln!("error: {}", message);
        process::exit(1);
    });

    println!("cargo:rustc-link-search=native={}", dir.display());
    println!("cargo:rustc-link-lib=dylib=Brimvale");
    // A run path for this crate's own test and example programs: link
    // arguments reach no other package's, so a host's program stays the
    // host's to place (see DEP_BRIMVALE_LIB_DIR below). Plain rustc-link-arg,
    // as -tests would leave out the library's unit tests.
    if env::var("CARGO_CFG_TARGET_FAMILY").map_or(false, |family| family.split(',').any(|f| f == "unix")) {
        println!("cargo:rustc-link-arg=-Wl,-rpath,{}", dir.display());
    }
    // The host's build script reads this as DEP_BRIMVALE_LIB_DIR.
    println!("cargo:lib_dir={}", dir.display());
}

/// The names the linker looks for under `-l Brimvale` on the target.
fn library_files() -> &'static [&'static str] {
    match env::var("CARGO_CFG_TARGET_OS").as_deref() {
        Ok("windows") => &["Brimvale.lib", "libBrimvale.dll.a"],
        Ok("macos") => &["libBrimvale.dylib"],
        _ => &["libBrimvale.so"],
    }
}

fn from_variable(dir: PathBuf) -> Result<PathBuf, String> {
    // A build script runs in the crate's directory, not where cargo was
    // started, so a relative path would not mean what the host meant.
    if dir.is_relative() {
        return Err(format!(
            "BRIMVALE_LIB_DIR={} is a relative path; give it absolute, e.g. \"$PWD/build/default/src\"",
            dir.display()
        ));
    }
    if !holds_library(&dir) {
        return Err(format!(
            "BRIMVALE_LIB_DIR={} holds no {}; build the module first \
             (cmake --preset default && cmake --build build/default --target Brimvale)",
            dir.display(),
            library_files().join(" or ")
        ));
    }
    Ok(dir)
}

fn holds_library(dir: &Path) -> bool {
    library_files().iter().any(|name| dir.join(name).is_file())
}

fn from_pkg_config() -> Result<PathBuf, String> {
    let program = env::var_os("PKG_CONFIG").unwrap_or_else(|| OsString::from("pkg-config"));
    let output = Command::new(&program).args(["--variable=libdir", "brimvale"]).output().map_err(|error| {
        format!(
            "BRIMVALE_LIB_DIR is not set and {} could not be run ({}); set \
                 BRIMVALE_LIB_DIR to the directory holding libBrimvale.so, or install \
                 pkg-config (Debian: pkgconf)",
            program.to_string_lossy(),
            error
        )
    })?;
    let libdir = String::from_utf8_lossy(&output.stdout).trim().to_owned();
    if !output.status.success() || libdir.is_empty() {
        let said = String::from_utf8_lossy(&output.stderr).trim().to_owned();
        return Err(format!(
            "BRIMVALE_LIB_DIR is not set and pkg-config found no package brimvale{}; set \
             BRIMVALE_LIB_DIR to the directory holding libBrimvale.so, or install the module \
             (cmake --install build/default --prefix <prefix>) and add \
             <prefix>/lib/pkgconfig to PKG_CONFIG_PATH",
            if said.is_empty() { String::new() } else { format!(" ({})", said) }
        ));
    }
    // A relocatable .pc file gives a libdir through "lib/pkgconfig/../..".
    let dir = PathBuf::from(&libdir).canonicalize().unwrap_or_else(|_| PathBuf::from(libdir));
    if !holds_library(&dir) {
        return Err(format!(
            "pkg-config's brimvale package names libdir {}, which holds no {}",
            dir.display(),
            library_files().join(" or ")
        ));
    }
    Ok(dir)
}
