# bash completion for vorlix-cli
# The names come from the program itself (--list), so a new format needs
# nothing here.

_vorlix_cli_names()
{
    local name rest
    while IFS=$'\t' read -r name rest; do
        [ -n "$name" ] && printf '%s\n' "$name"
    done < <("$1" --list 2>/dev/null)
    printf '%s\n' sumfiles
}

_vorlix_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local program=${COMP_WORDS[0]}
    local IFS=$'\n'
    COMPREPLY=()

    if [ "$COMP_CWORD" -eq 1 ]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W $'--list\n--help\n--help-all\n--version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_vorlix_cli_names "$program" | sort -u)" -- "$cur"))
        fi
        return 0
    fi

    case ${COMP_WORDS[1]} in
    -*) return 0 ;;
    compare | sumfiles) ;;
    *)
        if [ "${COMP_WORDS[COMP_CWORD - 1]}" = --bytes ]; then
            COMPREPLY=($(compgen -W $'utf-8\ncp1252' -- "$cur"))
            return 0
        fi
        if [[ $cur == -* ]]; then
            local options=$'--encode\n--no-escape\n--lf'
            # The formats whose characters stand for bytes.
            case ${COMP_WORDS[1]} in
            hex | urlhex | base64 | md5) options+=$'\n--bytes' ;;
            esac
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
            return 0
        fi
        ;;
    esac
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
    return 0
}

complete -F _vorlix_cli vorlix-cli
