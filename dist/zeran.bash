# bash completion for zeran                                  -*- shell-script -*-
# Installed as /usr/share/bash-completion/completions/zeran; works on its own
# too (`source zeran.bash`), without the bash-completion helpers.

_zeran() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  local commands="generate derive check verify validate help"
  local options="--mode -m --words -w --passphrase -p --custom-salt --stretch
    --debug -d --web --web-mode --trust-proxy --listen --help -h --version"

  # Options are read only up to the command (or "--"): after it every word is
  # a positional argument, so nothing is offered there. Remember the mode for
  # the word counts on the way.
  local i word name mode=zeran expect_value="" options_done=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    [[ -n $options_done ]] && return 0  # the command, after "--"
    if [[ -n $expect_value ]]; then
      [[ $word == "=" ]] && continue  # "--mode=bip39" split at "=" by bash
      [[ $expect_value == mode ]] && mode=$word
      expect_value=""
      continue
    fi
    case $word in
      --) options_done=1 ;;
      -*=*)
        name=${word#-}
        name=${name#-}
        [[ ${name%%=*} == mode || ${name%%=*} == m ]] && mode=${word#*=}
        ;;
      -*)
        name=${word#-}
        name=${name#-}
        case $name in
          mode | m) expect_value=mode ;;
          words | w | passphrase | p | custom-salt | stretch | listen | web-mode)
            expect_value=other ;;
        esac
        ;;
      *) return 0 ;;  # the command
    esac
  done

  if [[ -n $options_done ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    return 0
  fi

  # The value of "--opt value", "--opt=value" (one word), or "--opt = value".
  local opt=$prev
  if [[ $cur == -*=* ]]; then
    opt=${cur%%=*}
    cur=${cur#*=}
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
    opt=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == "=" ]]; then
    opt=$prev
    cur=""
  fi
  name=${opt#-}
  name=${name#-}
  local values=""
  case $name in
    mode | m) values="zeran bip39" ;;
    web-mode) values="internal external" ;;
    words | w)
      if [[ $mode == bip39 ]]; then
        values="12 24"
      else
        values="9 18 27 36 45 54 63 72 81 90 99"
      fi
      ;;
    listen) values="127.0.0.1:9990 0.0.0.0:9990" ;;
    passphrase | p | custom-salt | stretch) return 0 ;;  # free text
    web)
      # Only the exact "--web" takes internal or external after it.
      if [[ $opt == --web && $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "internal external" -- "$cur")
        return 0
      fi
      ;;
  esac
  if [[ -n $values ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
    return 0
  fi

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
  fi
  return 0
}

complete -F _zeran zeran
