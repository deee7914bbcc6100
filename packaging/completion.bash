# Bash completion for ombrel: options, the workflows after --run, folders
# after -C/--repo, the catalogue's device presets after --device and its
# presets after --preset, and the runs there are to resume after --resume.
# Installed as share/bash-completion/completions/ombrel, where bash-completion
# loads it the first time `ombrel` is completed.

# The folder that -C/--repo on the line lead to, each relative to the one
# before, as ombrel enters them.
_ombrel_repo() {
  local repo=. i word value
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]} value=
    case $word in
      -C?*) value=${word#-C} ;;
      -C | --re | --rep | --repo) ((i + 1 < COMP_CWORD)) && value=${COMP_WORDS[i + 1]} ;;
      --re=* | --rep=* | --repo=*) value=${word#*=} ;;
    esac
    # With '=' among the word breaks, --repo=DIR arrives as --repo, =, DIR.
    # The word being completed is not a folder entered yet.
    if [[ $value == = ]]; then
      value=
      ((i + 2 < COMP_CWORD)) && value=${COMP_WORDS[i + 2]}
    fi
    [[ -n $value ]] || continue
    [[ $value == "~"* ]] && value=$HOME${value#"~"}
    if [[ $value == /* ]]; then repo=$value; else repo=$repo/$value; fi
  done
  printf '%s\n' "$repo"
}

# The device presets (`devices`) or the presets (`presets`) of the
# repository's catalogue. Completing them runs the backend's read-only
# catalogue query, so only in a repository of the user's own, and for at
# most two seconds; a slow or failing query offers nothing. Without an
# "offers" declaration the presets are the two that Ombrel offers then.
_ombrel_catalogue() {
  local repo
  repo=$(_ombrel_repo)
  [[ -f $repo/lib/rice.py && -O $repo ]] || return 0
  (cd "$repo" && timeout 3 python3 -c '
import json, subprocess, sys
try:
    out = subprocess.run([sys.executable, "lib/rice.py", "--catalog"], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=2).stdout
    catalogue = json.loads(out)
    if sys.argv[1] == "devices":
        names = list(catalogue.get("devices") or {})
    elif isinstance(catalogue.get("offers"), dict):
        names = [p.get("id") for p in catalogue["offers"].get("presets") or [] if isinstance(p, dict)]
    else:
        names = ["stock", "qel-ryzen"]
    print("\n".join(name for name in names if isinstance(name, str) and name and "\n" not in name))
except Exception:
    pass
' "$1" 2>/dev/null)
}

# The runs of the repository that --resume can go on with: those whose record
# does not say they succeeded, by run id. Only the records are read; nothing
# of the repository's is run.
_ombrel_runs() {
  local repo
  repo=$(_ombrel_repo)
  [[ -d $repo/local/ombrel/runs ]] || return 0
  timeout 3 python3 -c '
import json, os, sys
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    run = name[:-len(".json")]
    if not name.endswith(".json") or not run or run.startswith(".") or any(c.isspace() for c in run):
        continue
    try:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            record = json.load(f)
        if isinstance(record, dict) and record.get("outcome") != "succeeded":
            print(run)
    except Exception:
        pass
' "$repo/local/ombrel/runs" 2>/dev/null
}

# The long option that a word names: the whole name or a prefix only one has.
_ombrel_long() {
  local word=${1#--} name found=
  for name in help version repo run plan device preset check accessible resume; do
    [[ $name == "$word" ]] && { printf '%s\n' "$name"; return; }
    if [[ $name == "$word"* ]]; then
      [[ -n $found ]] && return
      found=$name
    fi
  done
  [[ -n $found ]] && printf '%s\n' "$found"
}

_ombrel() {
  local cur=${COMP_WORDS[COMP_CWORD]} option= prefix= candidates
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # Which option the current word is the value of: `-C DIR`, `--run NAME`,
  # `--run=NAME` (one word, or three when '=' breaks words), `-CDIR`.
  if [[ $cur == = && $prev == --* ]]; then
    option=$prev cur=
  elif [[ $prev == = && COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD - 2]} == --* ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    option=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}
  elif [[ $cur == -C?* ]]; then
    option=-C prefix=-C cur=${cur#-C}
  elif [[ $prev == -C || $prev == --* ]]; then
    option=$prev
  fi
  if [[ $option == --* ]]; then
    option=--$(_ombrel_long "$option")
    # An unknown or ambiguous option: ombrel will refuse the line anyway.
    [[ $option == -- ]] && return 0
  fi
  # The run id after --resume may be left out: an option can come next.
  [[ $option == --resume && -z $prefix && $cur == -* ]] && option=

  case $option in
    -C | --repo)
      local repo
      repo=$(_ombrel_repo)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(cd "$repo" 2>/dev/null && compgen -d -- "$cur")
      ;;
    --run)
      mapfile -t COMPREPLY < <(compgen -W 'restore configs update-configs packages flatpaks services bootloader' -- "$cur")
      ;;
    --device)
      mapfile -t candidates < <(_ombrel_catalogue devices)
      mapfile -t COMPREPLY < <(compgen -W '${candidates[*]}' -- "$cur")
      ;;
    --preset)
      mapfile -t candidates < <(_ombrel_catalogue presets)
      mapfile -t COMPREPLY < <(compgen -W '${candidates[*]}' -- "$cur")
      ;;
    --resume)
      mapfile -t candidates < <(_ombrel_runs)
      mapfile -t COMPREPLY < <(compgen -W '${candidates[*]}' -- "$cur")
      ;;
    *)
      [[ -n $prefix ]] && return 0
      mapfile -t COMPREPLY < <(compgen -W '-C --repo --run --plan --device --preset --check --accessible --resume -h --help --version' -- "$cur")
      return 0
      ;;
  esac
  if [[ -n $prefix ]]; then COMPREPLY=("${COMPREPLY[@]/#/$prefix}"); fi
  return 0
} &&
  complete -F _ombrel ombrel
