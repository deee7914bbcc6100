# For a repository's own install script (POSIX sh): copy this function in,
# then, for example,
#
#   need_ombrel 0.1.2 || exit 1
#
# need_ombrel VERSION: true when the `ombrel` found on PATH answers
# `ombrel --version` with "Ombrel TUI" and VERSION or a later version;
# otherwise it says on standard error what it found and what is needed, and
# is false. Versions compare number by number: 0.1.10 is later than 0.1.9,
# and 0.2 the same as 0.2.0.
need_ombrel() {
  if ! command -v ombrel >/dev/null 2>&1; then
    echo "Ombrel $1 or later is needed, and there is no ombrel on PATH" >&2
    return 1
  fi
  _ombrel_found=$(ombrel --version 2>/dev/null) || _ombrel_found=
  case $_ombrel_found in
    "Ombrel TUI "[0-9]*) _ombrel_found=${_ombrel_found#Ombrel TUI } ;;
    *)
      echo "Ombrel $1 or later is needed; $(command -v ombrel) does not tell its version" >&2
      return 1
      ;;
  esac
  if ! awk -v found="$_ombrel_found" -v needed="$1" 'BEGIN {
         if (found !~ /^[0-9]+(\.[0-9]+)*$/) exit 1
         n = split(found, f, "."); m = split(needed, w, ".")
         for (i = 1; i <= (n > m ? n : m); i++)
           if (f[i] + 0 != w[i] + 0) exit f[i] + 0 > w[i] + 0 ? 0 : 1
         exit 0
       }'; then
    echo "Ombrel $1 or later is needed; $(command -v ombrel) is Ombrel $_ombrel_found" >&2
    return 1
  fi
}
